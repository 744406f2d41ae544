#include "language/math/StruveDifference.h"

#include <boost/math/quadrature/gauss.hpp> // for the Gauss–Legendre nodes and weights

#include <cmath>
#include <numbers>

namespace Dovrakel::Math {

namespace {

// Integral representations, valid for every real x:
//   I0(x) − L0(x) = (2/π) ∫₀^{π/2} exp(−x sin φ) dφ
//   I1(x) − L1(x) = (2x/π) ∫₀^{π/2} exp(−x sin φ) cos²φ dφ
// Source: Abramowitz & Stegun, Handbook of Mathematical Functions (1964), eqs. 9.6.18 (I_ν)
// and 12.2.1 (L_ν) with ν = 0, 1: over θ ∈ [0, π/2] the two integrands combine as
// cosh − sinh = exp(−x cos θ); here φ = π/2 − θ.
//
// Both integrands are positive, so a quadrature of small relative error per panel gives a
// result of small relative error; the subtraction I − L of two large values never happens.
//
// For x ≥ 0 the integrand falls off from φ = 0 like exp(−xφ). The interval is cut into
// panels that halve towards φ = 0, [π/4, π/2], [π/8, π/4], … until the last one, [0, w],
// has x·w ≤ 1; every panel gets the same 20-point Gauss–Legendre rule. Over a panel
// [w, 2w] the exponent changes by at most x·w, and the rule's error term
// (w^41 (20!)^4 / (41 (40!)^3)) f^(40) stays below 1e-20 of the integral for every x.
// For x < 0 the integrand peaks at φ = π/2; with ψ = π/2 − φ it is
// exp(|x|) exp(−2|x| sin²(ψ/2)) (cos ψ or sin²ψ), which falls off like exp(−|x|ψ²/2), and
// the same halving towards ψ = 0 is used down to a panel of width 1/√|x|.

using Rule = boost::math::quadrature::gauss<double, 20>;

constexpr int MaximumHalvings = 1100; // more than any finite scale needs (at most 1025)

// ∫₀^{π/2} f(t) dt with panels halving towards t = 0 until the first panel is no wider than
// 1/scale.
template <class F>
double GradedIntegral(F f, double scale)
{
    const auto& nodes = Rule::abscissa();
    const auto& weights = Rule::weights();
    const double half_pi = std::numbers::pi / 2.0;

    // The count is bounded while still a double: a huge or infinite scale
    // must not reach the conversion to int.
    int halvings = 0;
    if (scale * half_pi > 1.0) {
        const double needed = std::ceil(std::log2(scale * half_pi));
        halvings = needed < MaximumHalvings ? static_cast<int>(needed) : MaximumHalvings;
    }

    auto panel = [&](double a, double b) {
        const double centre = 0.5 * (a + b);
        const double half = 0.5 * (b - a);
        double sum = 0.0;
        std::size_t first = 0;
        if (nodes[0] == 0.0) {
            sum = weights[0] * f(centre);
            first = 1;
        }
        for (std::size_t i = first; i < nodes.size(); ++i)
            sum += weights[i] * (f(centre - half * nodes[i]) + f(centre + half * nodes[i]));
        return half * sum;
    };

    // Smallest panels first: their contribution is the largest when scale is large.
    double upper = std::ldexp(half_pi, -halvings);
    double total = panel(0.0, upper);
    for (int k = halvings; k > 0; --k) {
        const double lower = upper;
        upper = std::ldexp(half_pi, 1 - k);
        total += panel(lower, upper);
    }
    return total;
}

// (2/π) ∫₀^{π/2} exp(−x sin φ) g(φ) dφ, with g(φ) = 1 (cosSquared false) or cos²φ.
double Integral(double x, bool cosSquared)
{
    if (std::isnan(x)) return x;
    const double two_over_pi = 2.0 / std::numbers::pi;
    if (x >= 0.0) {
        auto f = [x, cosSquared](double phi) {
            const double e = std::exp(-x * std::sin(phi));
            if (!cosSquared) return e;
            const double c = std::cos(phi);
            return e * c * c;
        };
        return two_over_pi * GradedIntegral(f, x);
    }
    const double a = -x;
    auto f = [a, cosSquared](double psi) {
        const double s = std::sin(0.5 * psi);
        const double e = std::exp(-2.0 * a * s * s);
        if (!cosSquared) return e;
        const double sp = std::sin(psi);
        return e * sp * sp;
    };
    return two_over_pi * std::exp(a) * GradedIntegral(f, std::sqrt(a));
}

} // namespace

double StruveDifference::I0MinusL0(double x)
{
    return Integral(x, false);
}

double StruveDifference::I1MinusL1(double x)
{
    return x * Integral(x, true);
}

} // namespace Dovrakel::Math
