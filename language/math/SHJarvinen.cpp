/*
 * Evaluates a symmetry-adapted spherical harmonic series for the direction of a reflection.
 * ProcessIndexFromLaue has to run first: it fills Indexes with the (L, M, Parity) terms that the
 * Laue class keeps, and coefficient i of a later sum belongs to Indexes[i]. CalculeSH then turns
 * hkl into a polar cosine and an azimuth through GetSphericalAngles, and CalculeSHFromAngles adds
 * up the terms using SphericalHarmonic and Legendre. NaN stands for an angle or harmonic that is
 * not defined.
 */
#include "language/math/SHJarvinen.h"
#include "foundation/Constants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "language/math/CrystallographicMethds.h"
#include "language/math/GeometryMethods.h"

namespace Dovrakel::Math {

namespace {

using Plinthos::NaN;
constexpr double TwoPi = 6.283185307179586;
using Plinthos::DegToRad;

// v rounded to 12 decimals, halves to even; from 1e16 up v itself.
double Dec12(double v)
{
    // Written as a negated comparison so that NaN is also returned unchanged. The rounding lets
    // later exact tests work: 0.9999999999999998 becomes 1.
    if (!(std::fabs(v) < 1e16)) return v;
    return std::nearbyint(v * 1e12) / 1e12;
}

// Parity 1 selects cos mφ and parity 0 selects sin mφ. General keeps both for m > 0, while Mirror
// and CosineOnly keep one term per m; the cubic kinds use M as a plain counter of the terms within
// an order.
enum class Rule { General, Mirror, CosineOnly, Cubic, CubicT };

struct LaueRule {
    // The cubic kinds carry 0, which would never advance the loop over m; AppendOrder returns
    // before reaching it.
    int Step;
    Rule Kind;
};

// Laue classes 0-10: the step of m and how each m contributes.
constexpr LaueRule Rules[] = {{1, Rule::General},    {2, Rule::General}, {2, Rule::Mirror},     {4, Rule::General},
                              {4, Rule::Mirror},     {3, Rule::General}, {3, Rule::CosineOnly}, {6, Rule::General},
                              {6, Rule::Mirror},     {0, Rule::CubicT},  {0, Rule::Cubic}};

// The -31m groups (P -3 1 m, P -3 1 c and their subgroups) carry their own
// axis code: their mirrors contain a, b and a + b, at φ = 30°, 90° and 150°
// from a*, so the harmonics of m ≡ 3 (mod 6) that they keep are the sines.
bool IsMinus31M(std::uint8_t axisChoice) { return axisChoice == 10 || axisChoice == 11; }

void AppendOrder(std::vector<SHJarvinen::Index>& list, const LaueRule& rule, int l, std::uint8_t axisChoice)
{
    const auto add = [&](int m, int parity) {
        list.push_back({static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(parity)});
    };
    // Order 2 adds nothing for cubic classes, so the running totals at l = 0, 2, 4, 6, 8 are 1, 1,
    // 2, 3, 4 for Cubic and 1, 1, 2, 4, 5 for CubicT.
    if (rule.Kind == Rule::Cubic || rule.Kind == Rule::CubicT) {
        if (l == 0) add(0, 0);
        if (l >= 4) add(1, 0);
        if (l == 6 && rule.Kind == Rule::CubicT) add(2, 0);
        return;
    }
    for (int m = 0; m <= l; m += rule.Step) {
        switch (rule.Kind) {
        case Rule::General:
            add(m, 0);
            if (m > 0) add(m, 1);
            break;
        case Rule::Mirror:
            add(m, m == 0 ? 0 : 1);
            break;
        default:
            // The -3m1 mirrors contain a* (φ = 0): cosines of every m. For -31m
            // cos 3φ changes sign at each mirror, sin 3φ and cos 6φ do not.
            add(m, IsMinus31M(axisChoice) && m % 6 == 3 ? 0 : 1);
            break;
        }
    }
}

}  // namespace

// Adds whole orders until the list holds exactly n terms. Laue index 2 gives totals 1, 3, 6, 10,
// so n = 6 succeeds with Order 4, while n = 4 fails on reaching 6. On failure Order keeps its
// earlier value, and Indexes keeps the terms added so far. A count below 2 is refused, as it
// leaves at most the constant term.
SHJarvinen::IndexBuild SHJarvinen::ProcessIndexFromLaue(int n)
{
    Indexes.clear();
    if (LaueIndex > 10) return {false, 0, NoOrder};
    const LaueRule& rule = Rules[LaueIndex];
    const int highest = LatticeIndex == LatticeIndex::Cubic ? 8 : 6;
    for (int l = 0; l <= highest; l += 2) {
        AppendOrder(Indexes, rule, l, AxisChoice);
        const auto terms = static_cast<std::uint8_t>(Indexes.size());
        if (static_cast<int>(Indexes.size()) == n) {
            if (n < 2) return {false, terms, static_cast<std::uint8_t>(l)};
            Order = static_cast<std::uint8_t>(l);
            return {true, terms, Order};
        }
        if (static_cast<int>(Indexes.size()) > n) return {false, terms, static_cast<std::uint8_t>(l)};
    }
    return {false, static_cast<std::uint8_t>(Indexes.size()), static_cast<std::uint8_t>(highest)};
}

// The functions are scaled to a largest magnitude of 1 on −1 ≤ x ≤ 1; for instance 2xs peaks at
// 45°. s must be √(1 − x²). The key l·10 + m makes 43 mean l = 4, m = 3, and a pair without a case
// gives NaN.
double SHJarvinen::Legendre(int l, int m, double x, double s)
{
    if (l == 0) return 1;
    const double x2 = x * x;
    switch (l * 10 + m) {
    case 20: return (3 * x2 - 1) * 0.5;
    case 21: return 2 * x * s;
    case 22: return s * s;
    case 40: return (35 * x2 * x2 - 30 * x2 + 3) * 0.125;
    case 41: return (7 * x2 - 3) * 0.94695 * x * s;
    case 42: return (7 * x2 - 1) * 0.77778 * s * s;
    case 43: return s * s * s * x * 3.0792;
    case 44: return s * s * s * s;
    case 60: return (231 * x2 * x2 * x2 - 315 * x2 * x2 + 105 * x2 - 5) * 0.0625;
    case 61: return (33 * x2 * x2 - 30 * x2 + 5) * 0.6914 * x * s;
    case 62: return (33 * x2 * x2 - 18 * x2 + 1) * 0.64549 * s * s;
    case 63: return (11 * x2 - 3) * 1.41685 * x * s * s * s;
    case 64: return (11 * x2 - 1) * 0.81675 * s * s * s * s;
    case 65: return x * 3.86393 * std::pow(s, 5);
    case 66: return std::pow(s, 6);
    case 80: return (6435 * std::pow(x, 8) - 12012 * std::pow(x, 6) + 6930 * x2 * x2 - 1260 * x2 + 35) * 0.0078125;
    default: return NaN;
    }
}

double SHJarvinen::SphericalHarmonic(int l, int m, int parity, bool cubic, double x, double s, double phi)
{
    if (!cubic) {
        double p = Legendre(l, m, x, s);
        // Without an azimuth the bare polar part is returned. Parity has no effect at m = 0.
        if (m != 0 && !std::isnan(phi)) p *= parity == 1 ? std::cos(m * phi) : std::sin(m * phi);
        return p;
    }
    if (l == 0) return 1;
    const double X = s * std::cos(phi), Y = s * std::sin(phi), Z = x;
    const auto S = [&](int k) { return std::pow(X, k) + std::pow(Y, k) + std::pow(Z, k); };
    // S(4) is 1 along a cube axis, giving 1, and 1/3 along the body diagonal, giving −2/3.
    if (l == 4) return 2.5 * S(4) - 1.5;
    if (l == 6 && m == 1) return 21.65625 * S(6) - 29.53125 * S(4) + 8.4375;
    if (l == 6 && m == 2) {
        const auto pair = [](double a, double b) { return std::pow(a, 4) * b * b - a * a * std::pow(b, 4); };
        // The sum changes sign when two axes are exchanged and vanishes when two components have
        // equal magnitude, which is why only CubicT keeps it.
        return 10.392304845413264 * (pair(X, Y) + pair(Y, Z) + pair(Z, X));
    }
    if (l == 8) return (97.5 * S(8) - 182 * S(6) + 105 * S(4) - 17.5) * 0.3333333333333333;
    return NaN;
}

double SHJarvinen::CalculeSHFromAngles(std::span<const double> coefficients, double cosTheta, double phi,
                                       double omega) const
{
    const double x = cosTheta, s = std::sqrt(1 - x * x);
    const bool cubic = LatticeIndex == LatticeIndex::Cubic;
    const bool tilted = !(std::isnan(omega) || omega == 0);
    // At ω = 90° the computed cosine is about 6e-17; rounding makes it 0, so an order-2 term is
    // scaled by exactly −0.5.
    const double co = tilted ? Dec12(std::cos(omega * DegToRad)) : 1;
    const double so = tilted ? Dec12(std::sin(omega * DegToRad)) : 0;
    double sum = 0;
    // The shorter of the two lists ends the sum; surplus terms or coefficients are ignored.
    for (std::size_t i = 0; i < Indexes.size() && i < coefficients.size(); ++i) {
        const Index& t = Indexes[i];
        double term = coefficients[i] * SphericalHarmonic(t.L, t.M, t.Parity, cubic, x, s, phi);
        if (tilted) term *= Legendre(t.L, 0, co, so);
        sum += term;
    }
    return sum;
}

double SHJarvinen::CalculeSH(std::span<const int> hkl, std::span<const double> coefficients,
                             const Eigen::Matrix3d& G, const Eigen::Matrix3d& GStar, std::uint8_t axisChoice,
                             double omega, double d) const
{
    if (hkl.size() != 3) return 0;
    // No coefficients means no correction, hence the factor 1.
    if (coefficients.empty()) return 1;
    const auto [cosTheta, phi] = CalculeSphericalAngles(hkl, G, GStar, LatticeIndex, axisChoice, d);
    return CalculeSHFromAngles(coefficients, cosTheta, phi, omega);
}

std::pair<double, double> SHJarvinen::CalculeSphericalAngles(std::span<const int> hkl, const Eigen::Matrix3d& G,
                                                             const Eigen::Matrix3d& GStar, std::uint8_t latticeIndex,
                                                             std::uint8_t axisChoice, double d) const
{
    if (hkl.size() != 3) throw std::invalid_argument("hkl must be an array of three integers.");
    return GetSphericalAngles(hkl, G, GStar, latticeIndex, axisChoice, d);
}

std::pair<double, double> SHJarvinen::GetSphericalAngles(std::span<const int> hkl, const Eigen::Matrix3d& G,
                                                         const Eigen::Matrix3d& GStar, std::uint8_t latticeIndex,
                                                         std::uint8_t axisChoice, double d)
{
    if (hkl.size() != 3) return {NaN, NaN};
    const std::array<double, 3> u = CrystallographicMethds::DirectionByLattice(hkl, GStar, latticeIndex);
    double q = 1 / d;
    // Without a usable d, q is the length of hkl in the reciprocal metric, the same 1/d.
    if (std::isnan(d) || d == 0) {
        const Eigen::Vector3d h(hkl[0], hkl[1], hkl[2]);
        q = GeometryMethods::Length(h, GStar);
    }
    double cosTheta = PolarAngle(u, G, latticeIndex, q);
    // At the pole the azimuth is undefined and 0 is used. The exact comparison relies on
    // PolarAngle's rounding.
    double phi = cosTheta == 1 ? 0.0 : AzimutalAngle(u, G, latticeIndex, axisChoice, q);
    if (!std::isnan(cosTheta)) cosTheta = std::clamp(cosTheta, -1.0, 1.0);
    if (!std::isnan(phi)) phi = std::clamp(phi, 0.0, TwoPi);
    return {cosTheta, phi};
}

namespace {

struct Cell {
    double a, b, c, ca, cb, cg, sa, sb, sg;
};

// Recovers edges, angle cosines and sines from the metric. With a = b and G(0,1) = −a²/2, cg is
// −0.5 and sg is 0.866; the roots are positive, as suits angles between 0 and 180°.
Cell CellOf(const Eigen::Matrix3d& G)
{
    Cell k{};
    k.a = std::sqrt(G(0, 0));
    k.b = std::sqrt(G(1, 1));
    k.c = std::sqrt(G(2, 2));
    k.ca = G(1, 2) / (k.b * k.c);
    k.cb = G(0, 2) / (k.a * k.c);
    k.cg = G(0, 1) / (k.a * k.b);
    k.sa = std::sqrt(1 - k.ca * k.ca);
    k.sb = std::sqrt(1 - k.cb * k.cb);
    k.sg = std::sqrt(1 - k.cg * k.cg);
    return k;
}

}  // namespace

// Projects u on the polar axis and divides by q, so u must have length q for the result to be a
// cosine. The lattice index picks that axis: a, b, c or, for 4, the body diagonal.
double SHJarvinen::PolarAngle(const std::array<double, 3>& u, const Eigen::Matrix3d& G, std::uint8_t latticeIndex,
                              double q)
{
    const Cell k = CellOf(G);
    double value = NaN;
    switch (latticeIndex) {
    case 0: value = (u[0] * k.a * k.cb + u[1] * k.b * k.ca + u[2] * k.c) / q; break;
    case 1:
    case 10: value = u[1] * k.b / q; break;
    case 12: value = u[0] * k.a / q; break;
    case 2:
    case 3:
    case 5:
    case 6:
    case 11: value = u[2] * k.c / q; break;
    case 4:
        // The root equals √((1 + 2 cos α)/3), the share of each edge along the diagonal; at α =
        // 90° it is 0.577.
        value = (u[0] + u[1] + u[2]) * k.a * std::sqrt(1 - (1 - G(1, 2) / (k.a * k.a)) * 0.6666666666666666) / q;
        break;
    default: break;
    }
    return Dec12(value);
}

// Only the ratio of y to x matters, so the length q cancels and is not needed.
double SHJarvinen::AzimutalAngle(const std::array<double, 3>& u, const Eigen::Matrix3d& G, std::uint8_t latticeIndex,
                                 std::uint8_t, double)
{
    const Cell k = CellOf(G);
    double x = NaN, y = NaN;
    switch (latticeIndex) {
    case 2:
    case 3:
    case 6:
        x = u[0] * k.a;
        y = u[1] * k.b;
        break;
    case 1:
    case 10:
        x = u[2] * k.c * k.sb;
        y = u[0] * k.a + u[2] * k.c * k.cb;
        break;
    case 11:
        x = u[0] * k.a * k.sg;
        y = u[1] * k.b + u[0] * k.a * k.cg;
        break;
    case 12:
        x = u[1] * k.b * k.sa;
        y = u[2] * k.c + u[1] * k.b * k.ca;
        break;
    case 0: {
        // An orthonormal frame with z along c and y in the bc plane: the
        // components of a are a·(cγ − cα·cβ)/sα along y and the rest along x.
        const double ay = (k.cg - k.ca * k.cb) / k.sa;
        const double ax = std::sqrt(1 - k.cb * k.cb - ay * ay);
        x = u[0] * k.a * ax;
        y = u[0] * k.a * ay + u[1] * k.b * k.sa;
        break;
    }
    case 5:
        // b lies along y and x is perpendicular to it, along a*. For u = (2, 1, 0), y is 0 and φ
        // is 0, the zero direction that the -3m1 and -31m rules count from.
        x = u[0] * k.a * 0.8660254037844386;
        y = u[1] * k.a - 0.5 * u[0] * k.a;
        break;
    case 4: {
        // p is the length of each edge projected on the plane normal to the diagonal. The
        // projections lie 120° apart, with b at φ = 0, c at 120° and a at 240°.
        const double p = k.a * std::sqrt((1 - G(1, 2) / (k.a * k.a)) * 0.6666666666666666);
        x = (2 * u[1] - u[0] - u[2]) * 0.5 * p;
        y = (u[2] - u[0]) * 1.7320508075688772 * 0.5 * p;
        break;
    }
    default: return NaN;
    }
    // Rounding comes before the sign test so that a residue such as −1e-16 stays at zero instead
    // of jumping to 2π.
    double phi = Dec12(std::atan2(y, x));
    if (phi < 0) phi += TwoPi;
    return phi;
}

}  // namespace Dovrakel::Math
