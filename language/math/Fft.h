#pragma once
// In-place radix-2 fast Fourier transform of a power-of-two number of complex values.

#include <complex>
#include <span>

namespace Dovrakel::Math {

// X[k] = Σ_j x[j] exp(±2πi jk/n), + when positive is set; no scaling, so a transform followed
// by the opposite one multiplies the data by n. n = 0 and n = 1 leave the data unchanged; any
// other n that is not a power of two throws std::invalid_argument.
void RadixTwoFft(std::span<std::complex<double>> x, bool positive);

} // namespace Dovrakel::Math
