#include "language/math/Fft.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Dovrakel::Math {

// Iterative Cooley–Tukey transform, decimation in time: a bit-reversal permutation, then
// log2 n butterfly stages (Press, Teukolsky, Vetterling & Flannery, Numerical Recipes, 2nd ed.
// (1992), §12.2). The twiddle factor exp(±iθ) of a stage, θ = π/l1, comes from the previous
// one by the half-angle formulas, starting from θ = π, and is advanced inside the stage by
// repeated complex multiplication:
//   cos(θ/2) = √((1 + cos θ)/2),   sin(θ/2) = sin θ / (2 cos(θ/2)).
// The sine is not taken as √((1 − cos θ)/2): for small θ that subtraction cancels and leaves
// a relative error of about ε/θ² (1e-8 at n = 2^16). It serves only for θ = π, where sin θ = 0.
// Measured against an exact DFT the error stays below about 4e-17 n ‖x‖ (1e-12 ‖x‖ at
// n = 2^16), its growth with n coming from the repeated multiplication.
// The products are written out on (re, im) so that infinities and NaN propagate as plain
// arithmetic, without the library's C99 Annex G recovery.
namespace {

using Complex = std::complex<double>;

// The twiddle factors u_j = exp(±iπ j/l1), j < l1, of the stage of half-length l1 into w, by
// the recurrence u_(j+1) = u_j (c1 + i c2); then (c1, s1) advance to the next stage's angle.
void StageTwiddles(Complex* w, std::size_t l1, double sign, double& c1, double& s1)
{
    const double c2 = sign * s1;
    double ur = 1.0;
    double ui = 0.0;
    for (std::size_t jj = 0; jj < l1; ++jj) {
        w[jj] = {ur, ui};
        const double nr = ur * c1 - ui * c2;
        ui = ur * c2 + ui * c1;
        ur = nr;
    }
    const double half = std::sqrt((1.0 + c1) / 2.0);
    s1 = s1 == 0.0 ? std::sqrt((1.0 - c1) / 2.0) : s1 / (2.0 * half);
    c1 = half;
}

// The butterflies of the stage of half-length l1 with its twiddle factors w.
void StageButterflies(std::span<Complex> x, const Complex* w, std::size_t l1)
{
    const std::size_t n = x.size();
    const std::size_t l2 = l1 << 1;
    for (std::size_t block = 0; block < n; block += l2) {
        for (std::size_t jj = 0; jj < l1; ++jj) {
            Complex& a = x[block + jj];
            Complex& b = x[block + jj + l1];
            const double wr = w[jj].real();
            const double wi = w[jj].imag();
            const double br = b.real();
            const double bi = b.imag();
            const double tr = wr * br - wi * bi;
            const double ti = wr * bi + wi * br;
            const double ar = a.real();
            const double ai = a.imag();
            b = {ar - tr, ai - ti};
            a = {ar + tr, ai + ti};
        }
    }
}

// Calls pair(i, j) for every exchange of the bit-reversal permutation of length n, in order.
template <class Pair>
void BitReversalPairs(std::size_t n, const Pair& pair)
{
    std::size_t j = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i < j) pair(i, j);
        std::size_t k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

// Every stage's table, one after the other: the stage of half-length l1 starts at l1 − 1.
std::vector<Complex> AllStageTwiddles(std::size_t n, bool positive)
{
    std::vector<Complex> table(n > 1 ? n - 1 : 0);
    double c1 = -1.0;
    double s1 = 0.0;
    for (std::size_t l1 = 1; l1 < n; l1 <<= 1) StageTwiddles(table.data() + (l1 - 1), l1, positive ? 1.0 : -1.0, c1, s1);
    return table;
}

void RequirePowerOfTwo(std::size_t n)
{
    if (n > 1 && !std::has_single_bit(n)) throw std::invalid_argument("RadixTwoFft needs a power-of-two length");
}

} // namespace

void RadixTwoFft(std::span<std::complex<double>> x, bool positive)
{
    const std::size_t n = x.size();
    if (n < 2) return;
    RequirePowerOfTwo(n);
    BitReversalPairs(n, [&x](std::size_t i, std::size_t j) { std::swap(x[i], x[j]); });
    // Each stage's factors are tabulated before its butterflies, so that these run through the
    // data in order (the same values as advancing u inside a loop over j).
    double c1 = -1.0; // cos θ
    double s1 = 0.0;  // sin θ, θ = π/l1
    std::vector<Complex> twiddles(n / 2);
    for (std::size_t l1 = 1; l1 < n; l1 <<= 1) {
        StageTwiddles(twiddles.data(), l1, positive ? 1.0 : -1.0, c1, s1);
        StageButterflies(x, twiddles.data(), l1);
    }
}

RadixTwoPlan::RadixTwoPlan(std::size_t n) : n_(n)
{
    RequirePowerOfTwo(n);
    if (n < 2) return;
    BitReversalPairs(n, [this](std::size_t i, std::size_t j) {
        swaps_.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
    });
    positive_ = AllStageTwiddles(n, true);
    negative_ = AllStageTwiddles(n, false);
}

const RadixTwoPlan& RadixTwoPlan::ForSize(std::size_t n)
{
    RequirePowerOfTwo(n);
    // One slot per power of two; a plan, once published, is never replaced or freed.
    static std::array<std::atomic<const RadixTwoPlan*>, 66> plans{};
    static std::mutex building;
    const std::size_t slot = n < 2 ? n : static_cast<std::size_t>(std::countr_zero(n)) + 1;
    if (const RadixTwoPlan* plan = plans[slot].load(std::memory_order_acquire)) return *plan;
    const std::lock_guard<std::mutex> lock(building);
    if (const RadixTwoPlan* plan = plans[slot].load(std::memory_order_relaxed)) return *plan;
    const RadixTwoPlan* plan = new RadixTwoPlan(n);
    plans[slot].store(plan, std::memory_order_release);
    return *plan;
}

void RadixTwoPlan::Transform(std::span<std::complex<double>> x, bool positive) const
{
    if (x.size() != n_) throw std::invalid_argument("RadixTwoPlan::Transform needs the plan's length");
    if (n_ < 2) return;
    for (const auto& [a, b] : swaps_) std::swap(x[a], x[b]);
    const Complex* twiddles = positive ? positive_.data() : negative_.data();
    for (std::size_t l1 = 1; l1 < n_; l1 <<= 1) StageButterflies(x, twiddles + (l1 - 1), l1);
}

} // namespace Dovrakel::Math
