/*
 * Compares the diffraction formulas with closed forms, limiting cases and worked numbers. Angles
 * are in degrees as 2θ unless a test says otherwise, so the expected values halve them and convert
 * with DegToRad. The tests go from peak positions and shifts through intensity corrections to peak
 * shapes and widths, then crystallite size and Laue symbols. Most comparisons allow a few rounding
 * errors; where repeatable results matter, the values must agree to the last bit. NaN serves both
 * as an omitted argument and as the answer where a formula has no value.
 */
#include "foundation/Constants.h"
#include "language/math/DiffractionMethods.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

using Dovrakel::Math::DiffractionMethods;

namespace {

using Plinthos::NaN;
using Plinthos::DegToRad;

} // namespace

TEST(DiffractionMethods, BraggAngleAndSpacing)
{
    // Each row is used in both directions: spacing to angle, then angle back to spacing, with
    // tolerances relative to the expected value.
    struct Case {
        double d, lambda, twoTheta;
    };
    // 29.756587406836605: the worked example; 2θ = 90° where λ = √2 d; 180° where λ = 2d.
    const std::vector<Case> cases = {{3.0, 1.5406, 29.756587406836605}, {1.0, std::sqrt(2.0), 90.0}, {0.77, 1.54, 180.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(DiffractionMethods::Calcule2ThetaBragg(c.d, c.lambda), c.twoTheta, 1e-12 * c.twoTheta) << c.d;
        EXPECT_NEAR(DiffractionMethods::CalculeDBragg(c.twoTheta, c.lambda), c.d, 1e-14 * c.d) << c.d;
    }
    EXPECT_TRUE(std::isnan(DiffractionMethods::Calcule2ThetaBragg(0.7, 1.5406))); // λ/(2d) > 1
}

TEST(DiffractionMethods, NegativeHKL)
{
    // Only the first three indices are negated and returned, so the trailing 9 has no effect. With
    // fewer than three the call throws instead of filling in zeros.
    const std::vector<int> hkl = {1, -2, 3, 9};
    EXPECT_EQ(DiffractionMethods::NegativeHKL(hkl), (std::array<int, 3>{-1, 2, -3}));
    const std::vector<int> shortHkl = {1, 2};
    EXPECT_THROW(DiffractionMethods::NegativeHKL(shortHkl), std::out_of_range);
}

TEST(DiffractionMethods, ShiftPolynomialTan)
{
    // The powers of tan θ start at -1: coefficient 0 multiplies cot θ, coefficient 1 is the
    // constant and coefficient 2 multiplies tan θ. The constant must therefore come out the same
    // at each angle, to within about one rounding step of 0.05.
    const std::vector<double> constant = {0.0, 0.05};
    for (double twoTheta : {5.0, 30.0, 90.0, 150.0})
        EXPECT_NEAR(DiffractionMethods::ShiftPolynomialTan(constant, twoTheta), 0.05, 1e-17) << twoTheta;
    // A zero coefficient does not remove its term: at θ = 0 the cotangent is infinite and 0 × ∞ is
    // NaN, which spreads to the sum.
    EXPECT_TRUE(std::isnan(DiffractionMethods::ShiftPolynomialTan(constant, 0.0))); // 0 × cot 0
    const std::vector<double> cot = {1.0};
    // 2θ = 60° means θ = 30°, where cot θ is √3 and tan θ is 1/√3.
    EXPECT_NEAR(DiffractionMethods::ShiftPolynomialTan(cot, 60.0), std::sqrt(3.0), 1e-15);
    const std::vector<double> tan = {0.0, 0.0, 1.0};
    EXPECT_NEAR(DiffractionMethods::ShiftPolynomialTan(tan, 60.0), 1.0 / std::sqrt(3.0), 1e-15);
    EXPECT_EQ(DiffractionMethods::ShiftPolynomialTan({}, 60.0), 0.0);
}

TEST(DiffractionMethods, DisplacementShifts)
{
    // −2 s cos θ in degrees: 2θ = 60°, s = 0.001 → −0.002 (√3/2)(180/π).
    EXPECT_NEAR(DiffractionMethods::Displacement(60.0, 0.001), -0.002 * std::sqrt(3.0) / 2.0 / DegToRad, 1e-15);
    // The capillary form takes and answers radians: 2θ = π/2 gives asin(L) − asin(0).
    EXPECT_NEAR(DiffractionMethods::DisplacementCapillary(std::numbers::pi / 2.0, 0.01, 0.02), std::asin(0.01), 1e-17);
    // At 2θ = 0 the first length drops out and the second enters with a minus sign; at π/2 it is
    // the other way round. There the computed cosine is about 6e-17 rather than 0, but times 0.02
    // it stays below the tolerance.
    EXPECT_NEAR(DiffractionMethods::DisplacementCapillary(0.0, 0.01, 0.02), -std::asin(0.02), 1e-17);
    EXPECT_EQ(DiffractionMethods::ShiftCapillaryMu(60.0, 0.0), 0.0);
}

TEST(DiffractionMethods, LPFactor)
{
    // The angles keep away from 0° and 180°, where sin θ or cos θ is zero and the factor has no
    // finite value.
    for (double twoTheta : {10.0, 45.0, 90.0, 140.0}) {
        const double t = twoTheta * DegToRad;
        const double s = std::sin(t / 2.0);
        const double c = std::cos(t / 2.0);
        // Unpolarised beam, no monochromator (K = 0.5): (1 + cos²2θ) / (16 sin²θ cos θ).
        const double plain = (1.0 + std::cos(t) * std::cos(t)) / (16.0 * s * s * c);
        EXPECT_NEAR(DiffractionMethods::LPFactor(twoTheta, 0.0, 0.0), plain, 1e-14 * plain) << twoTheta;
        // Unpolarised beam, monochromator at 2θM = 26.6°:
        // (1 + cos²2θ cos²2θM) / (8 sin²θ cos θ (1 + cos²2θM)).
        const double m = std::cos(26.6 * DegToRad);
        const double mono = (1.0 + std::cos(t) * std::cos(t) * m * m) / (8.0 * s * s * c * (1.0 + m * m));
        // The second argument is the monochromator's 2θM in degrees. Passing 0 means none, since
        // cos 0 = 1 takes it out of the formula.
        EXPECT_NEAR(DiffractionMethods::LPFactor(twoTheta, 26.6, 0.0), mono, 1e-14 * mono) << twoTheta;
        // Fully polarised perpendicular to the plane (P = 1, K = 0): 2 / (8 sin²θ cos θ (1 + cos²2θM)).
        const double polarised = 2.0 / (8.0 * s * s * c * 2.0);
        EXPECT_NEAR(DiffractionMethods::LPFactor(twoTheta, 0.0, 1.0), polarised, 1e-14 * polarised) << twoTheta;
    }
}

TEST(DiffractionMethods, Absorption)
{
    // NaN marks an argument as not given, and which arguments are given decides the form used:
    // alpha for the asymmetric plate, muT for the thin plate, AL and AB for the capillary. The
    // slit flag is independent and brings in a factor sin θ.
    struct Case {
        bool slit;
        double twoTheta, alpha, muT, AL, AB, expected;
        const char* what;
    };
    const double s45 = std::sin(45.0 * DegToRad);
    // The thin plate at θ = 30°: the path factor is 2 · 0.3 / 0.5 = 1.2, so the value is 1 -
    // exp(-1.2) = 0.6988.
    const double symmetric = 1.0 - std::exp(-2.0 * 0.3 / std::sin(30.0 * DegToRad));
    // In the asymmetric rows the exit angle is 2θ - α, so 60° and 10° pair sin 10° with sin 50°
    // and give about 1.630. In the capillary rows both weights are one half at 2θ = 90°: 0.5 · 0.5
    // + 0.5 · 0.25 = 0.375, although alpha and muT are given as well. With the slit, the first
    // product alone shrinks by sin 45°.
    const std::vector<Case> cases = {
        {false, 50.0, NaN, NaN, NaN, NaN, 1.0, "no correction"},
        {true, 60.0, NaN, NaN, NaN, NaN, 0.5, "variable slit: sin θ"},
        {false, 90.0, NaN, 0.5, NaN, NaN, 0.7568832655657858, "thin symmetric plate"},
        {true, 60.0, NaN, 0.3, NaN, NaN, 0.5 * symmetric, "thin symmetric plate, variable slit"},
        {false, 60.0, 30.0, NaN, NaN, NaN, 1.0, "asymmetric at α = θ is the symmetric case"},
        {false, 60.0, 10.0, NaN, NaN, NaN, 2.0 / (std::sin(10.0 * DegToRad) / std::sin(50.0 * DegToRad) + 1.0), "asymmetric"},
        {false, 60.0, 30.0, 0.3, NaN, NaN, symmetric, "thin asymmetric at α = θ"},
        {false, 60.0, 10.0, 0.3, NaN, NaN,
         2.0 * (1.0 - std::exp(-0.3 * (1.0 / std::sin(10.0 * DegToRad) + 1.0 / std::sin(50.0 * DegToRad)))) /
             (std::sin(10.0 * DegToRad) / std::sin(50.0 * DegToRad) + 1.0),
         "thin asymmetric"},
        {false, 90.0, 10.0, 0.3, 0.5, 0.25, 0.375, "capillary wins over the plate forms"},
        {true, 90.0, NaN, NaN, 0.5, 0.25, 0.5 * s45 * 0.5 + 0.5 * 0.25, "capillary, slit factor on A_L only"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DiffractionMethods::Absorption(c.slit, c.twoTheta, c.alpha, c.muT, c.AL, c.AB), c.expected, 1e-15)
            << c.what;
}

TEST(DiffractionMethods, PreferredOrientation)
{
    // With a parameter of 1 there is no preferred orientation, so each direction must give 1,
    // negative cosines included.
    const std::vector<double> cosines = {-1.0, -0.3, 0.0, 0.5, 1.0};
    for (double c : cosines) {
        EXPECT_NEAR(DiffractionMethods::EllipsoidalEquation(c, 1.0), 1.0, 1e-15) << c;
        EXPECT_NEAR(DiffractionMethods::MarchDollaseEquation(c, 1.0), 1.0, 1e-15) << c;
    }
    // Along and across the orientation axis: 1/τ, 1; r⁻³, r^1.5.
    EXPECT_NEAR(DiffractionMethods::EllipsoidalEquation(1.0, 2.0), 0.5, 1e-15);
    EXPECT_NEAR(DiffractionMethods::EllipsoidalEquation(0.0, 2.0), 1.0, 1e-15);
    EXPECT_NEAR(DiffractionMethods::MarchDollaseEquation(1.0, 0.5), 8.0, 1e-14);
    EXPECT_NEAR(DiffractionMethods::MarchDollaseEquation(0.0, 0.5), std::pow(0.5, 1.5), 1e-15);
    // The list forms average over the directions: (0.5 + 1) / 2 = 0.75 for the ellipsoid. An empty
    // list has no average and gives NaN, not 0 or an exception.
    const std::vector<double> pair = {1.0, 0.0};
    EXPECT_NEAR(DiffractionMethods::Ellipsoidal(pair, 2.0), 0.75, 1e-15);
    EXPECT_NEAR(DiffractionMethods::MarchDollase(pair, 0.5), (8.0 + std::pow(0.5, 1.5)) / 2.0, 1e-14);
    EXPECT_TRUE(std::isnan(DiffractionMethods::Ellipsoidal({}, 2.0)));
    EXPECT_TRUE(std::isnan(DiffractionMethods::MarchDollase({}, 2.0)));
}

TEST(DiffractionMethods, PeakShapesHaveUnitAreaAndHalfHeightAtHalfWidth)
{
    const double H = 0.3;
    EXPECT_DOUBLE_EQ(DiffractionMethods::Gaussian(0.0, H), 0.9394372786996513 / H);
    EXPECT_NEAR(DiffractionMethods::Gaussian(H / 2.0, H), DiffractionMethods::Gaussian(0.0, H) / 2.0, 1e-14);
    EXPECT_NEAR(DiffractionMethods::Lorentz(H / 2.0, H), DiffractionMethods::Lorentz(0.0, H) / 2.0, 1e-14);
    // Areas by the trapezoid rule over ±A: 1 for the Gaussian, (2/π) atan(2A/H) for the Lorentzian.
    const double A = 20.0 * H;
    // The step is 12 / 40000 = 0.0003, a thousandth of the width H, fine enough for the tight area
    // tolerances.
    const int steps = 40000;
    const double dx = 2.0 * A / steps;
    double gauss = 0.0;
    double lorentz = 0.0;
    for (int i = 0; i <= steps; ++i) {
        // The trapezoid rule counts the two end points half; the loop visits steps + 1 points, so
        // both ends are included.
        const double w = (i == 0 || i == steps) ? 0.5 : 1.0;
        const double x = -A + i * dx;
        gauss += w * DiffractionMethods::Gaussian(x, H) * dx;
        lorentz += w * DiffractionMethods::Lorentz(x, H) * dx;
    }
    EXPECT_NEAR(gauss, 1.0, 1e-12);
    // The Lorentzian falls off slowly: at 20 widths on either side its area is still only about
    // 0.984, so the expected value is that of the cut range and not 1.
    EXPECT_NEAR(lorentz, 2.0 / std::numbers::pi * std::atan(2.0 * A / H), 1e-6);
    // Through the far tail, where exp underflows into the subnormals and to 0,
    // the Gaussian is the formula itself to the bit.
    for (double a = -735.0; a > -760.0; a -= 0.125) {
        // Works back from the wanted exponent to x; both numbers under the root are negative, so
        // it is real. Doubles of exp become subnormal below about -708 and zero below about -745,
        // so the range from -735 crosses that last edge.
        const double x = H * std::sqrt(a / -2.772588722239781);
        const double q = x / H;
        // Exact equality holds only if both sides round alike, so the order of the multiplications
        // and the division by H are part of what is checked.
        EXPECT_EQ(DiffractionMethods::Gaussian(x, H), (0.9394372786996513 / H) * std::exp(-2.772588722239781 * q * q))
            << "exponent " << a;
    }
}

TEST(DiffractionMethods, PseudoVoigt)
{
    // Returns the combined width and the mixing eta, which runs from 0 for a pure Gaussian to 1
    // for a pure Lorentzian.
    const auto [hGauss, etaGauss] = DiffractionMethods::psVoigtFWHM(1.0, 0.0);
    EXPECT_NEAR(hGauss, 1.0, 1e-15);
    EXPECT_NEAR(etaGauss, 0.0, 1e-15);
    const auto [hLorentz, etaLorentz] = DiffractionMethods::psVoigtFWHM(0.0, 1.0);
    EXPECT_NEAR(hLorentz, 1.0, 1e-15);
    EXPECT_NEAR(etaLorentz, 1.0, 1e-15);

    // Limits of the integral breadth: H √(π/ln 2)/2 for a Gaussian, πH/2 for a Lorentzian.
    EXPECT_NEAR(DiffractionMethods::psVoigtBeta(0.2, 0.0), 0.1 * std::sqrt(std::numbers::pi / std::numbers::ln2), 1e-15);
    EXPECT_NEAR(DiffractionMethods::psVoigtBeta(0.0, 0.2), 0.1 * std::numbers::pi, 1e-15);

    // The mixed case: psVoigtHBeta inverts psVoigtBeta, and the TCH inverse widths give back the
    // Gaussian and Lorentzian parts to within the approximation (about 1 %).
    const double HG = 0.12;
    const double HL = 0.07;
    // For 0.12 and 0.07 the result is H ≈ 0.161 and eta ≈ 0.513: wider than either part, but
    // narrower than their sum.
    const auto [H, eta] = DiffractionMethods::psVoigtFWHM(HG, HL);
    EXPECT_GT(H, std::max(HG, HL));
    EXPECT_LT(H, HG + HL);
    // The breadth has to be turned back with the eta of the same pair, as the ratio of breadth to
    // width depends on the mixing.
    EXPECT_NEAR(DiffractionMethods::psVoigtHBeta(DiffractionMethods::psVoigtBeta(HG, HL), eta), H, 1e-15);
    EXPECT_NEAR(DiffractionMethods::psVoigtHG(H, eta), HG, 0.01 * HG);
    EXPECT_NEAR(DiffractionMethods::psVoigtHL(H, eta), HL, 0.01 * HL);
    EXPECT_DOUBLE_EQ(DiffractionMethods::psVoigtHG(H, 0.0), H);
    EXPECT_DOUBLE_EQ(DiffractionMethods::psVoigtHL(H, 0.0), 0.0);
}

// The combined width and mixing are the library's powers combined in order,
// to the bit, whatever pairs came before: pairs asked again, pairs that
// differ in one width only, many pairs, and the sign of a zero width.
TEST(DiffractionMethods, PseudoVoigtCombinationRepeatsBitForBit)
{
    // The volatile pointer forces a real library call each time; otherwise the compiler could fold
    // the powers or replace them with other operations that round differently.
    double (*volatile pow)(double, double) = static_cast<double (*)(double, double)>(std::pow);
    const auto power = [&](double x, int k) { return k == 0 ? 1.0 : k == 1 ? x : pow(x, k); };
    const auto direct = [&](double hg, double hl) {
        const double c[] = {1, 2.69269, 2.42843, 4.47163, 0.07842, 1};
        double sum = 0.0;
        // The terms are added from the fifth power of hg down. Floating-point addition depends on
        // order, so another order could change the last bit.
        for (int i = 0; i < 6; ++i) sum += c[i] * power(hg, 5 - i) * power(hl, i);
        const double h = pow(sum, 0.2);
        const double m[] = {1.36603, -0.47719, 0.11116};
        double eta = 0.0;
        for (int i = 0; i < 3; ++i) eta += m[i] * power(hl / h, i + 1);
        return std::pair{h, eta};
    };
    std::vector<std::pair<double, double>> pairs{{0.0, 0.1}, {-0.0, 0.1}, {0.1, 0.0}, {0.1, -0.0}};
    // Neighbouring pairs share hl and differ in hg by 1e-5, and pairs 61 places apart share hg. A
    // result kept from an earlier pair and returned after checking one width only would show up
    // here.
    for (int i = 0; i < 3000; ++i) pairs.emplace_back(0.01 + 1e-5 * (i % 61), 0.02 + 1e-5 * (i / 61));
    // The same widths exchanged, starting after the four zero cases. The two arguments are not
    // interchangeable, so these must give their own results.
    for (int i = 0; i < 200; ++i) pairs.emplace_back(pairs[4 + i].second, pairs[4 + i].first);
    int differing = 0;
    // The second sweep asks for each of the 3204 pairs again, after all the others have been
    // through.
    for (int sweep = 0; sweep < 2; ++sweep)
        for (const auto& [hg, hl] : pairs) {
            const auto [h, eta] = DiffractionMethods::psVoigtFWHM(hg, hl);
            const auto [hRef, etaRef] = direct(hg, hl);
            // Bits are compared because == would accept 0.0 for -0.0. The counter is reached only
            // on a difference: all differences are counted, but only the first three are printed.
            if ((std::bit_cast<std::uint64_t>(h) != std::bit_cast<std::uint64_t>(hRef) ||
                 std::bit_cast<std::uint64_t>(eta) != std::bit_cast<std::uint64_t>(etaRef)) &&
                differing++ < 3)
                ADD_FAILURE() << "HG " << hg << " HL " << hl << ": " << h << " " << eta << " for " << hRef << " "
                              << etaRef;
        }
    EXPECT_EQ(differing, 0);
}

TEST(DiffractionMethods, CylinderLengthScherrer)
{
    const double h = 200.0;
    const double d = 100.0;
    const double V = DiffractionMethods::CylinderVolume(h, d);
    EXPECT_NEAR(V, std::numbers::pi * 100.0 * 100.0 * 200.0 / 4.0, 1e-9);
    // The ratio d / h is the tangent of the angle at which a line stops leaving through the end
    // faces and starts leaving through the side, here 0.5. It and the volume are passed in, so
    // they must belong to the same h and d.
    const double r = d / h;

    struct Case {
        double c, L;
        const char* what;
    };
    const double c30 = std::cos(30.0 * DegToRad); // tan 30° = 0.577 > r: leaves through the side
    const double c20 = std::cos(20.0 * DegToRad); // tan 20° = 0.364 < r: leaves through an end face
    // The second row lies 1e-13 above 1 and counts as rounding. The last one folds 1.5 to 0.5, the
    // cosine of 60°, which leaves through the side with a length of about 115.5.
    const std::vector<Case> cases = {
        {1.0, h, "along the axis"},
        {1.0000000000001, h, "just above 1 is the axis"},
        {0.0, d, "across the axis"},
        {c20, h / c20, "through the end faces"},
        {c30, d / std::sin(30.0 * DegToRad), "through the side"},
        {1.5, d / std::sin(60.0 * DegToRad), "beyond 1 by more than 1e-12 folds to 2 - c"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DiffractionMethods::CylinderLengthScherrer(h, d, c.c, V, r).first, c.L, 1e-12 * c.L) << c.what;

    // K = L / D with D the mean column length: 1 along the axis, where every
    // column is h long; 3π/8 across it (D = 8d/(3π)); a reversed direction is
    // the same direction.
    EXPECT_NEAR(DiffractionMethods::CylinderLengthScherrer(h, d, 1.0, V, r).second, 1.0, 1e-15);
    // Across the axis the mean column is 8 · 100 / (3π) = 84.88 long, so K is 100 / 84.88 = 1.178.
    EXPECT_NEAR(DiffractionMethods::CylinderLengthScherrer(h, d, 0.0, V, r).second, 3.0 * std::numbers::pi / 8.0,
                1e-15);
    EXPECT_EQ(DiffractionMethods::CylinderLengthScherrer(h, d, -c30, V, r),
              DiffractionMethods::CylinderLengthScherrer(h, d, c30, V, r));
}

TEST(DiffractionMethods, GetLaueString)
{
    // The position in this list is the code, so the order is part of the contract.
    const std::vector<const char*> symbols = {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3", "-3m", "6/m", "6/mmm", "m-3", "m-3m"};
    for (std::size_t code = 0; code < symbols.size(); ++code) {
        const auto symbol = DiffractionMethods::GetLaueString(static_cast<std::uint8_t>(code));
        ASSERT_TRUE(symbol.has_value()) << code;
        EXPECT_EQ(*symbol, symbols[code]);
    }
    // 11 is the first code past the list and 255 the largest the argument type can hold; both give
    // an empty optional.
    EXPECT_FALSE(DiffractionMethods::GetLaueString(11).has_value());
    EXPECT_FALSE(DiffractionMethods::GetLaueString(255).has_value());
}
