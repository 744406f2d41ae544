#include "language/math/Fft.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace Dovrakel::Math {

// Iterative Cooley–Tukey transform, decimation in time: a bit-reversal permutation, then
// log2 n butterfly stages. The twiddle factor of each stage comes from the previous one by
// the half-angle formulas cos(θ/2) = √((1 + cos θ)/2), sin(θ/2) = √((1 − cos θ)/2), starting
// from θ = π, and is advanced inside a stage by repeated complex multiplication.
// Source: Press, Teukolsky, Vetterling & Flannery, Numerical Recipes, 2nd ed. (1992), §12.2.
// The products are written out on (re, im) so that infinities and NaN propagate as plain
// arithmetic, without the library's C99 Annex G recovery.
void RadixTwoFft(std::span<std::complex<double>> x, bool positive)
{
    const std::size_t n = x.size();
    if (n < 2) return;
    if (!std::has_single_bit(n)) throw std::invalid_argument("RadixTwoFft needs a power-of-two length");

    // Bit-reversal permutation.
    std::size_t j = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i < j) std::swap(x[i], x[j]);
        std::size_t k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    // Exact stage count: n = 2^stages.
    const int stages = std::countr_zero(n);
    double c1 = -1.0;
    double c2 = 0.0;
    std::size_t l2 = 1;
    for (int stage = 0; stage < stages; ++stage) {
        const std::size_t l1 = l2;
        l2 <<= 1;
        double ur = 1.0;
        double ui = 0.0;
        for (std::size_t jj = 0; jj < l1; ++jj) {
            for (std::size_t k = jj; k < n; k += l2) {
                std::complex<double>& a = x[k];
                std::complex<double>& b = x[k + l1];
                const double br = b.real();
                const double bi = b.imag();
                const double tr = ur * br - ui * bi;
                const double ti = ur * bi + ui * br;
                const double ar = a.real();
                const double ai = a.imag();
                b = {ar - tr, ai - ti};
                a = {ar + tr, ai + ti};
            }
            const double nr = ur * c1 - ui * c2;
            ui = ur * c2 + ui * c1;
            ur = nr;
        }
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (!positive) c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
    }
}

} // namespace Dovrakel::Math
