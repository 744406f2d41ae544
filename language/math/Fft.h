#pragma once
// In-place radix-2 fast Fourier transform of a power-of-two number of complex values.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Dovrakel::Math {

// X[k] = Σ_j x[j] exp(±2πi jk/n), + when positive is set; no scaling, so a transform followed
// by the opposite one multiplies the data by n. n = 0 and n = 1 leave the data unchanged; any
// other n that is not a power of two throws std::invalid_argument.
void RadixTwoFft(std::span<std::complex<double>> x, bool positive);

// The same transform for one length, with the bit-reversal pairs and every stage's twiddle
// factors computed once, by the very recurrence RadixTwoFft runs, so that Transform gives
// bit for bit the values of RadixTwoFft while it allocates nothing and builds no table.
// A plan is immutable after construction: any number of threads may share one.
class RadixTwoPlan {
public:
    // A power-of-two n (0 and 1 included); any other n throws std::invalid_argument.
    explicit RadixTwoPlan(std::size_t n);

    // The process-wide plan of length n, built on the first request for that length and
    // kept for the life of the process; later requests take no lock and allocate nothing.
    static const RadixTwoPlan& ForSize(std::size_t n);

    std::size_t Size() const { return n_; }

    // RadixTwoFft(x, positive) for x of the plan's length; another length throws
    // std::invalid_argument.
    void Transform(std::span<std::complex<double>> x, bool positive) const;

private:
    std::size_t n_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> swaps_;  // bit-reversal exchanges, in order
    // Stage tables one after the other: the stage of half-length l1 starts at l1 − 1. The two
    // signs are kept apart because the conjugate of a table is not the other sign's table
    // in the sign of its zeros.
    std::vector<std::complex<double>> positive_;
    std::vector<std::complex<double>> negative_;
};

} // namespace Dovrakel::Math
