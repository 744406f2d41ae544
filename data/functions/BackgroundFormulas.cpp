/*
 * Evaluates the background formulas on plain numbers, without any parameter objects; the functions
 * share no state beyond constants. The Chebyshev part comes in two forms: one runs the recurrence
 * anew for each point, the other fills a table of polynomials once and then only multiplies and
 * adds, which pays when the coefficients change but the abscissae do not. Filling and reading the
 * table must agree on its paired layout and on the number of terms. The split peak, the log-normal
 * and the three-part curve likewise take constants worked out beforehand from the same parameters.
 */
#include "data/functions/BackgroundFormulas.h"

#include <cmath>
#include <cstring>

#include "foundation/Constants.h"
#include "language/math/DiffractionMethods.h"

namespace Dovrakel::Objects::Functions::Formulas {

using Math::DiffractionMethods;

namespace {

constexpr double InversePi = 0.3183098861837907;        // 1/π
constexpr double FourPi = 12.566370614359172;           // 4π
constexpr double SqrtTwoPi = 2.5066282746310002;        // √(2π)
constexpr double LorentzHeight = 0.6366197723675814;    // 2/π: height × H of an area-1 Lorentzian
constexpr double GaussHeight = 0.9394372786996513;      // 2√(ln 2/π): height × H of an area-1 Gaussian
constexpr double GaussExponent = 2.772588722239781;     // 4 ln 2
constexpr double OneThird = 0.3333333333333333;
constexpr double OneSixth = 0.16666666666666666;
constexpr double TwoThirds = 0.6666666666666666;

}  // namespace

// If xSum is the lowest plus the highest x and xRange their difference, the result runs from -1 to
// 1. For 10 to 110, x = 35 gives (70 - 120) / 100 = -0.5. xRange must not be zero.
double CenteredAbscissa(double x, double xSum, double xRange) { return (2.0 * x - xSum) / xRange; }

// Leaves T_k in work[k] for the caller, so work needs at least as many places as there are
// coefficients. At t = 0.5 the recurrence gives 1, 0.5, -0.5, -1.
void AddChebyshev(double& y, std::span<const double> c, double t, std::span<double> work)
{
    const std::size_t n = c.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k == 0)
            work[k] = 1.0;
        else if (k == 1)
            work[k] = t;
        else
            work[k] = (t + t) * work[k - 1] - work[k - 2];
        y += c[k] * work[k];
    }
}

// Same sum as above without a work array: two running values are enough, because T_k needs only
// the two polynomials before it. Coefficients 2, 1, 4 at t = 0.5 add 2 + 0.5 - 2 = 0.5.
void AddChebyshev(double& y, std::span<const double> c, double t)
{
    const std::size_t n = c.size();
    if (n == 0) return;
    y += c[0];  // c_0 T_0, T_0 = 1
    if (n == 1) return;
    y += c[1] * t;
    const double twice = t + t;
    double previous = 1.0;
    double current = t;
    for (std::size_t k = 2; k < n; ++k) {
        const double next = twice * current - previous;
        y += c[k] * next;
        previous = current;
        current = next;
    }
}

namespace {

// Two doubles of one SSE2 register; each lane is rounded as the scalar would be.
using Pair = double __attribute__((vector_size(16)));

}  // namespace

// x must be at least as long as y, whose length sets the number of points. Five points make two
// pairs, and the point at index 4 goes through the scalar form.
void AddChebyshevRun(std::span<double> y, std::span<const double> x, std::span<const double> c, double xSum,
                     double xRange)
{
    const std::size_t n = c.size();
    if (n == 0) return;
    // Pairs of points through every term, then a last odd point alone.
    const std::size_t pairs = y.size() / 2;
    const Pair sum = {xSum, xSum};
    const Pair range = {xRange, xRange};
    const Pair one = {1.0, 1.0};
    const Pair two = {2.0, 2.0};
    for (std::size_t p = 0; p < pairs; ++p) {
        double* const out = y.data() + 2 * p;
        const Pair at = {x[2 * p], x[2 * p + 1]};
        const Pair t = (two * at - sum) / range;
        Pair total = {out[0], out[1]};
        total += Pair{c[0], c[0]};
        if (n > 1) {
            total += Pair{c[1], c[1]} * t;
            const Pair twice = t + t;
            Pair previous = one;
            Pair current = t;
            for (std::size_t k = 2; k < n; ++k) {
                const Pair next = twice * current - previous;
                total += Pair{c[k], c[k]} * next;
                previous = current;
                current = next;
            }
        }
        out[0] = total[0];
        out[1] = total[1];
    }
    if (y.size() % 2 == 1) AddChebyshev(y.back(), c, CenteredAbscissa(x[y.size() - 1], xSum, xRange));
}

// The table needs n places per point. With n = 3 and five points it has 15: the pairs start at 0
// and 6, the last point fills 12 to 14, and T_2 of point 3 lies at 6 + 2 * 2 + 1 = 11.
void ChebyshevPolynomials(std::span<double> table, std::span<const double> x, std::size_t n, double xSum,
                          double xRange)
{
    if (n == 0) return;
    // Point by point, two points at a time as AddChebyshevTerms reads them: a
    // pair of points keeps T_k of both side by side, a last odd point its own.
    const std::size_t pairs = x.size() / 2;
    // The stride is the distance between T_k and T_(k+1) of one point: 2 inside a pair, where the
    // neighbour's values lie between, and 1 for a lone last point.
    const auto fill = [&](double* out, std::size_t stride, double at) {
        const double t = CenteredAbscissa(at, xSum, xRange);
        out[0] = 1.0;
        if (n == 1) return;
        out[stride] = t;
        const double twice = t + t;
        for (std::size_t k = 2; k < n; ++k) out[k * stride] = twice * out[(k - 1) * stride] - out[(k - 2) * stride];
    };
    for (std::size_t p = 0; p < pairs; ++p) {
        fill(table.data() + 2 * n * p, 2, x[2 * p]);
        fill(table.data() + 2 * n * p + 1, 2, x[2 * p + 1]);
    }
    if (x.size() % 2 == 1) fill(table.data() + 2 * n * pairs, 1, x.back());
}

namespace {

// Copied by memcpy because a span of doubles need not start on the 16-byte boundary that a Pair is
// entitled to.
Pair Load(const double* at)
{
    Pair pair;
    std::memcpy(&pair, at, sizeof pair);
    return pair;
}

void Store(double* at, Pair pair) { std::memcpy(at, &pair, sizeof pair); }

// AddChebyshevTerms over the pairs of points with N terms, N fixed, or (N = 0)
// with c.size() of them: the coefficients held in registers, each pair of
// points taking the same additions as the general loop.
template <std::size_t N>
void AddTermsOfPairs(std::span<double> y, std::span<const double> table, std::span<const double> c)
{
    const std::size_t n = N == 0 ? c.size() : N;
    // An array cannot have length zero, so the general case keeps one unused-size-safe place and
    // reads its coefficients from c in the loop.
    constexpr std::size_t Held = N == 0 ? 1 : N;
    Pair held[Held];
    for (std::size_t k = 0; k < Held && k < n; ++k) held[k] = Pair{c[k], c[k]};
    const std::size_t pairs = y.size() / 2;
    for (std::size_t p = 0; p < pairs; ++p) {
        double* const out = y.data() + 2 * p;
        const double* const row = table.data() + 2 * n * p;
        Pair total = Load(out);
        if constexpr (N == 0) {
            total += Pair{c[0], c[0]};  // c_0 T_0, T_0 = 1
            for (std::size_t k = 1; k < n; ++k) total += Pair{c[k], c[k]} * Load(row + 2 * k);
        } else {
            total += held[0];
#pragma GCC unroll 8
            for (std::size_t k = 1; k < N; ++k) total += held[k] * Load(row + 2 * k);
        }
        Store(out, total);
    }
}

}  // namespace

// The table must have been filled with n equal to c.size(), since that number also sets where each
// pair begins. Up to eight terms take a version with its loop length fixed at compile time; longer
// lists take the general one.
void AddChebyshevTerms(std::span<double> y, std::span<const double> table, std::span<const double> c)
{
    const std::size_t n = c.size();
    if (n == 0) return;
    switch (n) {
        case 1: AddTermsOfPairs<1>(y, table, c); break;
        case 2: AddTermsOfPairs<2>(y, table, c); break;
        case 3: AddTermsOfPairs<3>(y, table, c); break;
        case 4: AddTermsOfPairs<4>(y, table, c); break;
        case 5: AddTermsOfPairs<5>(y, table, c); break;
        case 6: AddTermsOfPairs<6>(y, table, c); break;
        case 7: AddTermsOfPairs<7>(y, table, c); break;
        case 8: AddTermsOfPairs<8>(y, table, c); break;
        default: AddTermsOfPairs<0>(y, table, c); break;
    }
    if (y.size() % 2 == 1) {
        // The lone last point follows all the pairs, with its values next to each other, so it is
        // indexed by k and not by 2 * k.
        const double* const row = table.data() + 2 * n * (y.size() / 2);
        double total = y.back() + c[0];
        for (std::size_t k = 1; k < n; ++k) total += c[k] * row[k];
        y.back() = total;
    }
}

// Here n is the number of terms the table was filled with, and f may be shorter. The sum runs term
// by term instead of point by point, so a zero factor skips a whole pass over the data.
void AddChebyshevBasisTerms(std::span<double> y, std::span<const double> table, std::size_t n,
                            std::span<const double> f)
{
    const std::size_t pairs = y.size() / 2;
    const bool odd = y.size() % 2 == 1;
    for (std::size_t k = 0; k < f.size() && k < n; ++k) {
        if (f[k] == 0.0) continue;
        const Pair factor = {f[k], f[k]};
        for (std::size_t p = 0; p < pairs; ++p) {
            double* const out = y.data() + 2 * p;
            Store(out, Load(out) + factor * Load(table.data() + 2 * n * p + 2 * k));
        }
        if (odd) y.back() += f[k] * table[2 * n * pairs + k];
    }
}

// The same sum without a table, for the abscissae given directly.
void AddChebyshevBasisRun(std::span<double> y, std::span<const double> x, std::span<const double> f, double xSum,
                          double xRange)
{
    const std::size_t n = f.size();
    if (n == 0) return;
    for (std::size_t j = 0; j < y.size(); ++j) {
        // T_k as ChebyshevPolynomials makes them.
        const double t = CenteredAbscissa(x[j], xSum, xRange);
        const double twice = t + t;
        double previous = 1.0;
        double current = t;
        for (std::size_t k = 0; k < n; ++k) {
            const double polynomial = k == 0 ? 1.0 : k == 1 ? t : twice * current - previous;
            // The running values already hold T_0 and T_1, so they move on only from k = 2.
            if (k >= 2) {
                previous = current;
                current = polynomial;
            }
            // The zero test comes after the recurrence step, because later polynomials need T_k
            // even when its own factor is zero.
            if (f[k] != 0.0) y[j] += f[k] * polynomial;
        }
    }
}

// The first coefficient is a constant, as cos 0 = 1. The product k * x goes to std::cos as it is,
// so x counts in radians.
void AddCosineFourier(double& y, std::span<const double> c, double x)
{
    for (std::size_t k = 0; k < c.size(); ++k) y += c[k] * std::cos(static_cast<double>(k) * x);
}

double Inverse(double c, double x) { return c / x; }

// The first coefficient is the shift of x, not a term, so fewer than two add nothing. Coefficients
// 1, 6, 8 at x = 3 add 6 / 2 + 8 / 4 = 5. x must differ from the shift.
void AddPolynomialInverse(double& y, std::span<const double> c, double x)
{
    if (c.size() < 2) return;
    const double shifted = x - c[0];
    for (std::size_t k = 1; k < c.size(); ++k) y += c[k] / std::pow(shifted, static_cast<double>(k));
}

// Again the first coefficient is the shift; term k takes the k-th root. Coefficients 1, 2, 3 at x
// = 5 add 2 * 4 + 3 * 2 = 14. From the second root on, x must not lie below the shift, or std::pow
// gives NaN.
void AddPolynomialFraction(double& y, std::span<const double> c, double x)
{
    if (c.size() < 2) return;
    const double shifted = x - c[0];
    for (std::size_t k = 1; k < c.size(); ++k) y += c[k] * std::pow(shifted, 1.0 / static_cast<double>(k));
}

// x is the full diffraction angle in degrees, halved and turned into radians here. For x = 60 and
// lambda = 1 the result is 4π * 0.5, about 6.283.
double ScatteringVector(double x, double lambda) { return std::sin(x * 0.5 * Plinthos::DegToRad) * FourPi / lambda; }

// Needs a non-zero q, hence an x other than 0, because q is the divisor.
double DebyeLike(double x, double lambda, double lenght, double w)
{
    const double q = ScatteringVector(x, lambda);
    return (w * std::sin(q * lenght)) / q;
}

// Solves the two moment equations for the parameters of the logarithm. mu must be positive and
// sigma non-zero, as LogNormal divides by sigmaLn. For mu = 1 and sigma = 1, sigmaLn is √(ln 2),
// about 0.833, and muLn about -0.347.
LogNormalParameters LogNormalFromMeanDeviation(double mu, double sigma)
{
    // Moments of the log-normal distribution: mean exp(μ + σ²/2), variance (exp(σ²) − 1) mean².
    const double ratio = sigma / mu;
    LogNormalParameters p;
    p.sigmaLn = std::sqrt(std::log(ratio * ratio + 1.0));
    p.muLn = std::log(mu) - p.sigmaLn * p.sigmaLn * 0.5;
    return p;
}

double LogNormal(double x, const LogNormalParameters& p)
{
    // The density tends to 0 at x = 0, but the formula below would come to 0 / 0 there.
    if (x == 0.0) return 0.0;
    const double d = std::log(x) - p.muLn;
    const double s2 = p.sigmaLn * p.sigmaLn;
    return std::exp(-(d * d) / (s2 + s2)) / ((p.sigmaLn * SqrtTwoPi) * x);
}

// x0 itself takes the right width. Both steps below give imax / 2 at x0 whatever the width, so
// changing widths there leaves no jump.
double SideWidth(double x, double x0, double wl, double wr) { return x < x0 ? wl : wr; }

// One width past x0 the arctangent is π/4, so the step stands at 0.75 imax; it nears 0 and imax
// slowly on the two sides.
double ArctangentStep(double x, double x0, double imax, double w)
{
    return imax * (std::atan((x - x0) / w) * InversePi + 0.5);
}

// One width past x0 this gives about 0.731 imax. A positive w makes the step rise with x.
double LogisticStep(double x, double x0, double imax, double w) { return imax / (1.0 + std::exp(-(x - x0) / w)); }

SplitFactors SplitPseudoVoigtFactors(double fwhm, double eta, double mu)
{
    // Peak heights of the two halves, each as an area-1 pseudo-Voigt of its own width.
    const double hl = fwhm * (1.0 - mu);
    const double hr = fwhm * (1.0 + mu);
    const double pl = eta * LorentzHeight / hl + (1.0 - eta) * GaussHeight / hl;
    const double pr = eta * LorentzHeight / hr + (1.0 - eta) * GaussHeight / hr;
    // Scaled by fL = 2/(PL/PR + 1) and fR = 2/(PR/PL + 1) both halves reach
    // 2 PL PR/(PL + PR) at x0; each half of an area-1 peak holds area 1/2,
    // and fL + fR = 2 keeps the total area 1.
    return SplitFactors{2.0 / (pl / pr + 1.0), 2.0 / (pr / pl + 1.0)};
}

// The factors must come from the same fwhm, eta and mu, or the halves no longer meet at x0. With u
// = 0.5 both shapes fall to half their height, so h is the full width belonging to that side.
double SplitPseudoVoigt(double x, double x0, double inten, double fwhm, double eta, double mu,
                        const SplitFactors& factors)
{
    const bool right = x > x0;
    const double h = right ? fwhm * (1.0 + mu) : fwhm * (1.0 - mu);
    const double f = inten * (right ? factors.factorRight : factors.factorLeft);
    const double u = (x - x0) / h;
    const double lorentz = eta * (LorentzHeight / h) / (4.0 * u * u + 1.0);
    const double gauss = (GaussHeight / h) * std::exp(-GaussExponent * u * u) * (1.0 - eta);
    return (lorentz + gauss) * f;
}

// x0 must be positive, as Bc divides by a power of it. For x0 = 1, y0 = 10, f2 = 2 and f3 = 3, Cc
// is 7 and Bc is -2, and the curve at x0 gives -2 + 2 + 3 + 7 = 10.
ThreePolynomialsJoin ThreePolynomialsConstants(const ThreePolynomialsParameters& p)
{
    // Slope 0 at x0: Bc + f2/(2√x0) + f3/(3 x0^(2/3)) = 0; value y0 at x0 fixes Cc.
    ThreePolynomialsJoin j;
    j.Cc = p.y0 - p.f2 * std::pow(p.x0, 0.5) * 0.5 - (2.0 * p.f3 * std::pow(p.x0, OneThird)) / 3.0;
    j.Bc = -(2.0 * p.f3 + 3.0 * p.f2 * std::pow(p.x0, OneSixth)) / (6.0 * std::pow(p.x0, TwoThirds));
    return j;
}

// Three pieces joined at x0 and xc with equal value and slope, provided join was made from the
// same p and x0 is below xc. The first piece takes a square root, so x must not be negative there.
// With x0 = 1, xc = 3, a2 = 2, a3 = 1 and y0 = 5, the second and third pieces both give 13 at xc.
double ThreePolynomials(double x, const ThreePolynomialsParameters& p, const ThreePolynomialsJoin& join)
{
    if (x < p.x0) return ((x * join.Bc + p.f2 * std::pow(x, 0.5)) + p.f3 * std::pow(x, OneThird)) + join.Cc;
    if (x < p.xc) {
        const double d = x - p.x0;
        return p.a2 * (d * d) + p.y0;
    }
    // a3 (x − xc)² + 2 a2 (xc − x0)(x − xc) + a2 (xc − x0)² + y0, expanded in powers of x.
    return p.a3 * (x * x) + (p.a2 * (p.xc - p.x0) - p.a3 * p.xc) * 2.0 * x + p.a2 * (p.x0 * p.x0 - p.xc * p.xc) +
           p.a3 * (p.xc * p.xc) + p.y0;
}

}  // namespace Dovrakel::Objects::Functions::Formulas
