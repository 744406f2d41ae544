// The Gaussian, Lorentzian and pseudo-Voigt terms: their widths, heights,
// breadths and mixing weights per peak, the split halves, the transforms,
// the split of a pseudo-Voigt width into its two components, and the syntax
// limits of the classes.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "language/math/DiffractionMethods.h"
#include "tests/profiles/BellFixtures.h"

namespace ProfilesTest {
namespace {

using Plinthos::NaN;

// Relative difference, exact for an expected 0.
::testing::AssertionResult Within(double actual, double expected, double relative)
{
    // A relative bound means nothing around 0, so an expected 0 must be met exactly. NaN fails on
    // either side, because a comparison with NaN is false. The 1e-15 used below amounts to a few
    // units in the last place.
    if (expected == 0.0 ? actual == 0.0 : std::fabs(actual - expected) <= relative * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " for "
                                         << ::testing::PrintToString(expected);
}

// ---------------------------------------------------------------- worked numbers

using Reader = double (*)(const ProfileInfo&);

// These readers give a table row one function pointer for the quantity it checks, so that a single
// test body serves fields, array entries and ratios alike.
double H(const ProfileInfo& i) { return i.H; }
double Height(const ProfileInfo& i) { return i.Height; }
double Beta(const ProfileInfo& i) { return i.Beta; }
double Eta(const ProfileInfo& i) { return i.Eta; }
double EtaFT(const ProfileInfo& i) { return i.EtaFT; }
// ShapeValues holds the Gaussian width first and the Lorentzian second. at() throws if the record
// was never prepared, instead of reading past the end.
double Gaussian(const ProfileInfo& i) { return i.ShapeValues.at(0); }
double Lorentzian(const ProfileInfo& i) { return i.ShapeValues.at(1); }
double LorentzianOfH(const ProfileInfo& i) { return i.ShapeValues.at(1) / i.H; }
double GaussianOfLorentzian(const ProfileInfo& i) { return i.ShapeValues.at(0) / i.ShapeValues.at(1); }

// One number expected from one term at one peak position; several rows repeat a line to read
// different quantities from the same record.
struct Worked {
    const char* name;
    const char* line;
    double twoTheta;
    Reader read;
    double expected;
};

void PrintTo(const Worked& c, std::ostream* os) { *os << c.name; }

class WorkedNumbers : public BellFixture, public ::testing::WithParamInterface<Worked> {};

TEST_P(WorkedNumbers, MatchWithin1e15)
{
    const Worked& c = GetParam();
    const auto bell = Make(std::string(c.line) + "\n");
    ASSERT_NE(bell, nullptr);
    // Runs the full chain of widths, checks, heights and breadth, so a row also covers the steps
    // its quantity depends on.
    const auto info = Prepare(*bell, c.twoTheta);
    EXPECT_TRUE(Within(c.read(*info), c.expected, 1e-15));
    // None of the worked lines may trip a width check. A number that agrees while the preparation
    // complains would still be a failure.
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

// For width 0.1 the Gaussian height is 2√(ln 2/π)/0.1 = 9.394 and the Lorentzian 2/(0.1π) = 6.366;
// Eta 0.5 gives their mean, 7.880, and each breadth is the reciprocal of its height. The
// wavelength forms give 2 · 0.0005/1.5406 · tan 45° · 180/π = 0.03719. Lorentz "0.01 0.1" at 60 is
// 0.01 tan 30° + 0.1/cos 30° = 0.12124. The Eta law counts θ, not 2θ: 0.01 · 30 = 0.3.
INSTANTIATE_TEST_SUITE_P(
    Bells, WorkedNumbers,
    ::testing::Values(
        Worked{"GaussHeight", "GAUSS 0.1", 30.0, Height, 9.394372786996513},
        Worked{"GaussBreadth", "GAUSS 0.1", 30.0, Beta, 0.10644670194312263},
        Worked{"GaussGaussianWidth", "GAUSS 0.1", 30.0, Gaussian, 0.1},
        Worked{"GaussLorentzianWidth", "GAUSS 0.1", 30.0, Lorentzian, 0.0},
        Worked{"GaussPeakDependent", "GAUSS (0.001*xpeak)", 40.0, H, 0.04},
        Worked{"GaussCagliotiAt20", "GAUSS 0 0 0.01 0", 20.0, H, 0.1},
        Worked{"GaussCagliotiAt120", "GAUSS 0 0 0.01 0", 120.0, H, 0.1},
        Worked{"GaussWavelengthAt90", "GAUSSWAVELENGTH 1.5406 0.0005", 90.0, H, 0.037190561802597895},
        Worked{"LorentzWavelengthAt90", "LORENTZWAVELENGTH 1.5406 0.0005", 90.0, H, 0.037190561802597895},
        Worked{"LorentzWavelengthIsLorentzian", "LORENTZWAVELENGTH 1.5406 0.0005", 90.0, Lorentzian,
               0.037190561802597895},
        Worked{"LorentzHeight", "LORENTZ 0.1", 30.0, Height, 6.366197723675814},
        Worked{"LorentzBreadth", "LORENTZ 0.1", 30.0, Beta, 0.15707963267948966},
        Worked{"LorentzGaussianWidth", "LORENTZ 0.1", 30.0, Gaussian, 0.0},
        Worked{"LorentzLorentzianWidth", "LORENTZ 0.1", 30.0, Lorentzian, 0.1},
        Worked{"LorentzSecantAt60", "LORENTZ 0 0.1", 60.0, H, 0.11547005383792515},
        Worked{"LorentzTangentAndSecantAt60", "LORENTZ 0.01 0.1", 60.0, H, 0.12124355652982141},
        Worked{"PsVoigtGaussianWidth", "PSVOIGT 0.1 0.5", 30.0, Gaussian, 0.07516315586775213},
        Worked{"PsVoigtLorentzianWidth", "PSVOIGT 0.1 0.5", 30.0, Lorentzian, 0.04225912500000001},
        Worked{"PsVoigtHeight", "PSVOIGT 0.1 0.5", 30.0, Height, 7.8802852553361635},
        Worked{"PsVoigtFourierWeightIsEta", "PSVOIGT 0.1 0.5", 30.0, EtaFT, 0.5},
        Worked{"PsVoigtBreadth", "PSVOIGT 0.1 0.5", 30.0, Beta, 0.12689895956784641},
        // At 2θ = 0 the laws give H_G = √gW = 0.1 and H_L = lY = 0.05.
        Worked{"PsVoigtCombinedWidth", "PSVOIGT 0 0 0.01 0 0 0.05", 0.0, H, 0.12882803107535973},
        Worked{"PsVoigtCombinedEta", "PSVOIGT 0 0 0.01 0 0 0.05", 0.0, Eta, 0.4647940601732709},
        Worked{"PsVoigtCombinedKeepsGaussian", "PSVOIGT 0 0 0.01 0 0 0.05", 0.0, Gaussian, 0.1},
        Worked{"PsVoigtCombinedKeepsLorentzian", "PSVOIGT 0 0 0.01 0 0 0.05", 0.0, Lorentzian, 0.05},
        Worked{"PsVoigtEtaInDegreesAt60", "PSVOIGT 0 0 0.01 0 0 0.01 0", 60.0, Eta, 0.3},
        Worked{"PsVoigtWavelengthAt90", "PSVOIGTWAVELENGTH 1.5406 0.0005 0.5", 90.0, H, 0.037190561802597895},
        Worked{"VoigtSplitAtHalf", "VOIGT 0 0 0.01 0 0.5 0 0", 40.0, LorentzianOfH, 0.6106516752372234},
        Worked{"VoigtSplitAtHalfEqualWidths", "VOIGT 0 0 0.01 0 0.5 0 0", 40.0, GaussianOfLorentzian, 1.0}),
    [](const ::testing::TestParamInfo<Worked>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- split halves

// Area of f over the real line: x = centre + w tan φ over each half, by
// five-point Gauss–Legendre on 400 panels per half (the Lorentzian tails
// become bounded and smooth in φ).
double Area(const std::function<double(double)>& f, double centre, double w)
{
    // Positions and weights on the interval from -1 to 1, paired by index, so the two arrays must
    // keep the same order. The weights add up to 2, which the factor h/2 below turns into the
    // panel width.
    static constexpr std::array<double, 5> nodes{0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                                 0.9061798459386640};
    static constexpr std::array<double, 5> weights{0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                                   0.2369268850561891, 0.2369268850561891};
    const int panels = 400;
    const double h = std::numbers::pi / 2.0 / panels;
    double sum = 0.0;
    for (int side : {-1, 1}) {
        for (int p = 0; p < panels; ++p) {
            // Panels start at the centre and run outwards on both sides, so the centre lies on a
            // panel edge. The kink where two unequal halves meet is never inside a panel, where it
            // would spoil the accuracy.
            const double mid = side * (p + 0.5) * h;
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                const double phi = mid + nodes[k] * h / 2.0;
                const double c = std::cos(phi);
                // w/cos² φ is dx/dφ of the substitution. The nodes lie strictly inside their
                // panels, so φ never reaches ±π/2, where the tangent would diverge.
                sum += weights[k] * h / 2.0 * f(centre + w * std::tan(phi)) * w / (c * c);
            }
        }
    }
    return sum;
}

// A term to be split, and whether its transform is expected to be NaN once the split term is
// forced into Fourier space.
struct SplitCase {
    const char* name;
    const char* line;
    bool transformIsNaN;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitHalves : public BellFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitHalves, MeetAtTheUnsplitHeightAndKeepUnitArea)
{
    const SplitCase& c = GetParam();
    const double x0 = 40.0;
    // Has to equal the value of the SPLIT child below; the half-maximum positions are computed
    // from it.
    const double a = 0.2;
    const auto plain = Make(std::string(c.line) + "\n");
    const auto split = Make(std::string(c.line) + "\n    SPLIT 0.2\n");
    ASSERT_TRUE(plain && split);
    const auto unsplit = Prepare(*plain, x0);
    const auto info = Prepare(*split, x0);
    // Compared exactly: the asymmetry is the number from the script line, and nothing may have
    // rescaled it.
    ASSERT_EQ(info->Asymmetry, a);
    const double h = info->H;
    // Takes an absolute position, whereas CalculeProfileNC further down takes the offset from the
    // peak; the loop over dx checks that both give the same curve.
    const auto at = [&](double x) { return split->CalculeProfile(e, nullptr, nullptr, *info, x); };

    // The centre itself belongs to one of the halves, so the next line steps 1e-9 to the right to
    // show that the high-angle half starts from the same height. Its bound is looser because the
    // profile has already moved a little.
    EXPECT_TRUE(Within(at(x0), unsplit->Height, 1e-15));
    EXPECT_TRUE(Within(at(x0 + 1e-9), unsplit->Height, 1e-6));
    EXPECT_TRUE(Within(info->Height, unsplit->Height, 1e-15));
    // Half maxima 0.8 H / 2 left and 1.2 H / 2 right of the peak: a > 0 widens the high-angle side.
    EXPECT_TRUE(Within(at(x0 - (1.0 - a) * h / 2.0), unsplit->Height / 2.0, 1e-12));
    EXPECT_TRUE(Within(at(x0 + (1.0 + a) * h / 2.0), unsplit->Height / 2.0, 1e-12));
    // Both halves keep the unsplit height, and their widths scale by 0.8 and 1.2, so their areas
    // are 0.4 and 0.6 and the sum stays 1. Using H as the scale of the substitution spreads the
    // nodes over the peak.
    EXPECT_NEAR(Area(at, x0, h), 1.0, 1e-9);
    for (double dx : {-0.07, -0.01, 0.0, 0.03})
        EXPECT_TRUE(Within(split->CalculeProfileNC(e, nullptr, nullptr, *info, dx), at(x0 + dx), 1e-12)) << dx;

    // With unequal halves the term neither counts as symmetric nor offers itself for Fourier space
    // by default.
    EXPECT_FALSE(split->get_IsSymmetric());
    EXPECT_FALSE(split->get_CanFFTSpace());
    // Forced into Fourier space, the preparation gives it a reciprocal width.
    split->CanFFTSpaceOverride = true;
    EXPECT_TRUE(split->get_CanFFTSpace());
    EXPECT_FALSE(split->get_IsSymmetric());
    // A new record is needed: the one prepared earlier was filled before the override, without the
    // reciprocal widths.
    const auto forced = Prepare(*split, x0);
    // Pins the present behaviour of each family: with a split, the Gaussian and the Lorentzian
    // answer NaN, while the pseudo-Voigt still gives a number.
    EXPECT_EQ(std::isnan(split->CalculeProfileFT(e, nullptr, nullptr, *forced, 0.5).real()), c.transformIsNaN);
    // The unsplit twin shows that the answers above come from the SPLIT child and the override,
    // which belongs to one term and not to the class.
    EXPECT_TRUE(plain->get_IsSymmetric());
    EXPECT_TRUE(plain->get_CanFFTSpace());
}

INSTANTIATE_TEST_SUITE_P(Bells, SplitHalves,
                         ::testing::Values(SplitCase{"Gauss", "GAUSS 0.1", true},
                                           SplitCase{"Lorentz", "LORENTZ 0.1", true},
                                           SplitCase{"PsVoigt", "PSVOIGT 0.1 0.3", false}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// A record prepared again for the next peak keeps its arrays: the per-peak
// operations reallocate nothing once the record has been used.
TEST_F(BellFixture, RecordArraysAreReusedFromPeakToPeak)
{
    // A split pseudo-Voigt, a Voigt with a mixing law and a plain Gaussian are chosen because they
    // fill the shape, reciprocal and extra arrays differently.
    for (const char* text : {"PSVOIGT 0.1 0.3\n    SPLIT 0.2\n", "VOIGT 0 0 0.01 0 0.5 0 0\n", "GAUSS 0.1\n"}) {
        SCOPED_TRACE(text);
        const auto bell = Make(text);
        ASSERT_NE(bell, nullptr);
        // Makes the split term fill its reciprocal widths too; by default it stays out of Fourier
        // space.
        bell->CanFFTSpaceOverride = true;
        auto info = Record(e, 30.0);
        const CarrierReflection first = Peak(30.0);
        bell->PreCalculeConv(e, nullptr, &first, *info);
        bell->CalculeIntensity(e, nullptr, &first, *info);
        // The addresses are taken after the first peak, because the first use may allocate. From
        // then on they must not change.
        const double* shape = info->ShapeValues.data();
        const double* reciprocal = info->ShapeValuesS.data();
        const double* extra = info->ExtraValues.data();
        // The record carries its own peak position, so moving to another peak means changing X as
        // well as passing the new reflection.
        info->X = 50.0;
        const CarrierReflection second = Peak(50.0);
        bell->PreCalculeConv(e, nullptr, &second, *info);
        bell->CalculeIntensity(e, nullptr, &second, *info);
        // An unchanged address shows that the buffer was refilled in place. Assigning a newly
        // built vector would normally bring another buffer, and with it an allocation for each
        // peak of a pattern.
        EXPECT_EQ(info->ShapeValues.data(), shape);
        EXPECT_EQ(info->ShapeValuesS.data(), reciprocal);
        EXPECT_EQ(info->ExtraValues.data(), extra);
    }
}

// ---------------------------------------------------------------- transforms

struct TransformCase {
    const char* name;
    const char* line;
    // Against the sampled profile (SampledTransforms only): the grid's ±4° window cuts off Lorentzian
    // tails of about H / (2π · 4°) of the area, which lifts the low orders.
    double tolerance;
};

void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class Transforms : public BellFixture, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(Transforms, AreOneAtZeroAndEven)
{
    const auto bell = Make(std::string(GetParam().line) + "\n");
    ASSERT_NE(bell, nullptr);
    const auto info = Prepare(*bell, 40.0);
    // Exact equality: the value at L = 0 is the area of the normalised profile, so no rounding is
    // tolerated there.
    EXPECT_EQ(bell->CalculeProfileFT(e, nullptr, nullptr, *info, 0.0), ProfileBase::Complex(1.0, 0.0));
    for (double L : {0.5, 3.0, 40.0}) {
        const ProfileBase::Complex f = bell->CalculeProfileFT(e, nullptr, nullptr, *info, L);
        // Also exact, which holds when the transform depends on L through its magnitude or its
        // square. An imaginary part of exactly 0 goes with a profile symmetric about its centre.
        EXPECT_EQ(bell->CalculeProfileFT(e, nullptr, nullptr, *info, -L), f) << L;
        EXPECT_LT(f.real(), 1.0) << L;
        EXPECT_EQ(f.imag(), 0.0) << L;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bells, Transforms,
    ::testing::Values(TransformCase{"Gauss", "GAUSS 0.1", 0.0}, TransformCase{"Lorentz", "LORENTZ 0.1", 0.0},
                      TransformCase{"PsVoigt", "PSVOIGT 0.1 0.5", 0.0},
                      TransformCase{"PsVoigtWavelength", "PSVOIGTWAVELENGTH 1.5406 0.002 0.7", 0.0},
                      TransformCase{"Voigt", "VOIGT 0.05 0.03", 0.0},
                      TransformCase{"VoigtWavelength", "VOIGTWAVELENGTH 1.5406 0.002 0.4", 0.0}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

class SampledTransforms : public BellFixture, public ::testing::WithParamInterface<TransformCase> {};

// The analytic transform against the transform of the sampled profile
// (FFT-grid order, normalised to 1 at 0), both at L = k / (2 SMax).
TEST_P(SampledTransforms, MatchTheAnalyticTransform)
{
    const std::string line = GetParam().line;
    const auto analytic = Make(line + "\n");
    // The child makes this second term obtain its transform from samples of the profile, while the
    // first, with the same parameters, answers from its formula.
    const auto sampled = Make(line + "\n    ConvolutionType Numerical\n");
    ASSERT_TRUE(analytic && sampled);
    // One record serves both terms. That works because their lines give the same widths; with
    // different parameters the comparison would mean nothing.
    const auto info = Prepare(*sampled, 40.0);
    sampled->CalculeYFT(e, nullptr, nullptr, *info);
    const std::size_t n = info->YFT.size();
    // The length of the test grid's transform. The loop covers its first half, as the upper half
    // of the transform of a real profile mirrors the lower.
    ASSERT_EQ(n, 2048u);
    // The samples carry a scale from the grid, so each order is divided by order 0 before it is
    // compared with a formula that is 1 there.
    const double f0 = info->YFT[0].real();
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double L = static_cast<double>(k) / (2.0 * e.SMax);
        const double expected = analytic->CalculeProfileFT(e, nullptr, nullptr, *info, L).real();
        // An assertion, so the first order out of bounds ends the test instead of giving up to
        // 1024 messages.
        ASSERT_NEAR(info->YFT[k].real() / f0, expected, GetParam().tolerance) << "k " << k;
    }
}

// Terms with a Lorentzian share get ten times the tolerance of the Gaussians, whose tails have
// vanished long before the edge of the window.
INSTANTIATE_TEST_SUITE_P(
    Bells, SampledTransforms,
    ::testing::Values(TransformCase{"Gauss", "GAUSS 0.1", 1e-3}, TransformCase{"Lorentz", "LORENTZ 0.1", 1e-2},
                      TransformCase{"PsVoigtMixedByEta", "PSVOIGT 0.1 0.5", 1e-2},
                      TransformCase{"GaussWavelength", "GAUSSWAVELENGTH 1.5406 0.002", 1e-3}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- width split

struct SplitWidthCase {
    // An Eta and the two component widths it must give, as fractions of the total width, so that
    // the cases do not depend on the h chosen in the test.
    const char* name;
    double eta;
    double gaussian;  // in units of H
    double lorentzian;
};

TEST(PsVoigtWidthSplit, LimitsAndNaN)
{
    const double h = 0.2;
    // The Lorentzian fraction is the cubic 0.72928 η + 0.19289 η² + 0.07783 η³. Its coefficients
    // add up to 1, so Eta 1 returns the whole width. With NaN both components take the full width
    // rather than becoming NaN themselves.
    const SplitWidthCase cases[] = {
        {"PureGaussian", 0.0, 1.0, 0.0},
        {"PureLorentzian", 1.0, 0.0, 1.0},
        // s(η) < 0 here: the Gaussian width has reached 0 and stays there.
        {"AboveTheGaussianZero", 0.99995, 0.0, 0.72928 * 0.99995 + 0.19289 * 0.99995 * 0.99995 +
                                                    0.07783 * 0.99995 * 0.99995 * 0.99995},
        {"NaNGivesBoth", NaN, 1.0, 1.0},
    };
    for (const SplitWidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [hg, hl] = psVoigtBase::SplitWidths(h, c.eta);
        // Where the expected width is 0 the helper demands an exact 0, so a tiny remainder of the
        // Gaussian or a NaN from the root of a negative number would fail.
        EXPECT_TRUE(Within(hg, c.gaussian * h, 1e-15));
        EXPECT_TRUE(Within(hl, c.lorentzian * h, 1e-15));
    }
}

TEST(PsVoigtWidthSplit, GaussianWidthFallsContinuouslyToZero)
{
    const double h = 0.1;
    // The scan begins at 0.9999, which is 100 steps of 1e-6 below 1, where the Gaussian component
    // is still positive; the loop then covers the remaining steps up to exactly 1.
    double previous = psVoigtBase::SplitWidths(h, 0.9999)[0];
    EXPECT_GT(previous, 0.0);
    bool reachedZero = false;
    for (int k = 99; k >= 0; --k) {
        const double eta = 1.0 - k * 1e-6;
        const double hg = psVoigtBase::SplitWidths(h, eta)[0];
        // The width may stay level but never grow, which includes staying at 0 once it has got
        // there.
        EXPECT_LE(hg, previous) << eta;
        // √s falls by about 1e-3 H over the last step before s turns negative; never a jump to H.
        EXPECT_LT(previous - hg, 2e-3 * h) << eta;
        // Eta = 1 gives 0 in any case, so k > 0 is required: the zero must already be reached
        // before the end of the scan.
        reachedZero = reachedZero || (hg == 0.0 && k > 0);
        previous = hg;
    }
    EXPECT_EQ(previous, 0.0);
    EXPECT_TRUE(reachedZero);
}

// ---------------------------------------------------------------- pseudo-Voigt tails

// Far from the centre the pseudo-Voigt answers its Lorentzian share alone;
// every value must still be the two-share sum η L + (1 − η) G bit for bit,
// through the tails, past the Gaussian's underflow, for every mixing, for
// each half of a split peak (its own width times its factor) with the halves
// asked in turn, and after the width or the mixing changed between peaks.
struct TailCase {
    // A mixing and, optionally, an asymmetry; the default of 0 stands for an unsplit peak.
    const char* name;
    double eta;
    double asymmetry = 0.0;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class PsVoigtTails : public BellFixture, public ::testing::WithParamInterface<TailCase> {};

TEST_P(PsVoigtTails, EqualTheTwoShareSumBitForBit)
{
    using Dovrakel::Math::DiffractionMethods;
    // The parameters on this line serve to build the term. Eta, H and the asymmetry are then
    // overwritten in the record, which is what the profile functions read.
    const auto bell = Make("PSVOIGT 0.1 0.5\n");
    ASSERT_NE(bell, nullptr);
    auto info = Prepare(*bell, 40.0);
    const double a = GetParam().asymmetry;
    // The order of the operations is part of the expectation. Writing the sum in another,
    // algebraically equal way could change the last bit and fail the comparison.
    const auto sum = [](double eta, double u, double w) {
        return eta * DiffractionMethods::Lorentz(u, w) + (1.0 - eta) * DiffractionMethods::Gaussian(u, w);
    };
    // Counts the differences over all mixings and widths and limits the messages to the first
    // three.
    int differing = 0;
    // The second mixing runs on the same term and record, so anything kept from the first, such as
    // a limit beyond which the Gaussian is dropped, would show up as a wrong value.
    for (const double eta : {GetParam().eta, 0.3}) {
        info->Eta = eta;
        for (const double w : {0.0137, 0.1, 2.9}) {
            info->H = w;
            info->Asymmetry = a;
            // Has to follow each change of Eta, H or Asymmetry: it computes the values that depend
            // on them, including the factors of the two halves in ExtraValues used below.
            bell->CalculeIntensity(e, nullptr, nullptr, *info);
            // Asked one offset at a time, and as one run: the left offsets
            // falling, the centre, then the right ones (an odd count).
            std::vector<double> run{0.0};
            std::vector<double> expectedRun{bell->CalculeProfileNC(e, nullptr, nullptr, *info, 0.0)};
            // The offsets reach 30 widths. The Gaussian, exp(−4 ln 2 · u²/w²), underflows to 0 at
            // about 16.4 widths, so both sides of that point are covered.
            for (int k = 0; k <= 1500; ++k) {
                for (const int side : {-1, 1}) {
                    // The shift by a thousandth of the width keeps k = 0 off the centre, so each
                    // side gets a point of its own right beside it.
                    const double u = side * (k * w / 50.0 + 1e-3 * w);
                    // With asymmetry 0.3 the left half uses the width 0.7 w and the factor
                    // ExtraValues[0], the right half 1.3 w and ExtraValues[1]. The factors bring
                    // the two halves to a common height at the centre.
                    const double expected = a == 0.0 ? sum(eta, u, w)
                                            : u < 0.0 ? sum(eta, u, w * (1.0 - a)) * info->ExtraValues[0]
                                                      : sum(eta, u, w * (1.0 + a)) * info->ExtraValues[1];
                    const double actual = bell->CalculeProfileNC(e, nullptr, nullptr, *info, u);
                    // Neighbouring doubles of the same sign have neighbouring bit patterns, so the
                    // difference of the integers is the distance in units in the last place, and 0
                    // means identical bits.
                    const auto ulps = std::bit_cast<std::int64_t>(actual) - std::bit_cast<std::int64_t>(expected);
                    if (ulps != 0 && differing++ < 3)
                        ADD_FAILURE() << "eta " << eta << " w " << w << " u " << u << ": " << ulps << " ulp off";
                    if (side < 0) {
                        // Left offsets go to the front and right ones to the back, so the run ends
                        // up rising from −30.001 w through 0 to +30.001 w. It has 2 · 1501 + 1 =
                        // 3003 entries, and both vectors must be extended together.
                        run.insert(run.begin(), u);
                        expectedRun.insert(expectedRun.begin(), expected);
                    } else {
                        run.push_back(u);
                        expectedRun.push_back(expected);
                    }
                }
            }
            std::vector<double> values(run.size());
            bell->CalculeProfileNCRun(e, nullptr, nullptr, *info, run, values);
            for (std::size_t k = 0; k < run.size(); ++k) {
                // The bits are compared rather than the doubles, so 0 and −0 count as different
                // and a NaN cannot slip through.
                if (std::bit_cast<std::uint64_t>(values[k]) != std::bit_cast<std::uint64_t>(expectedRun[k]) &&
                    differing++ < 3)
                    ADD_FAILURE() << "run: eta " << eta << " w " << w << " u " << run[k] << ": " << values[k]
                                  << " for " << expectedRun[k];
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Bells, PsVoigtTails,
                         ::testing::Values(TailCase{"Gaussian", 0.0}, TailCase{"BarelyLorentzian", 1e-9},
                                           TailCase{"MostlyGaussian", 0.05}, TailCase{"Even", 0.5},
                                           TailCase{"MostlyLorentzian", 0.97}, TailCase{"NearlyLorentzian", 1.0 - 1e-12},
                                           TailCase{"Lorentzian", 1.0}, TailCase{"SplitEven", 0.5, 0.3},
                                           TailCase{"SplitMostlyLorentzian", 0.97, -0.2}),
                         [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pseudo-Voigt at the points

// A pseudo-Voigt drawn at the data points carries its Gaussian share from
// point to point; every value must still be the term's own value at that
// offset, on runs that rise or fall, cross the centre, lie far in the tails,
// are long, or do not step evenly.
struct AtPointsCase {
    // The points are described in data steps from 40°, not in widths: at a step of 0.025° and a
    // width of 0.1°, four steps make one width.
    const char* name;
    double eta;
    double first;   // offset of the first point, in data steps
    int count;
    int by;          // +1: offsets rise, -1: they fall
    double jitter;   // of each offset, in steps (0: a file at a fixed step)
};

void PrintTo(const AtPointsCase& c, std::ostream* os) { *os << c.name; }

class PsVoigtAtPoints : public BellFixture, public ::testing::WithParamInterface<AtPointsCase> {};

TEST_P(PsVoigtAtPoints, GivesTheTermsValueAtEveryPoint)
{
    const AtPointsCase& c = GetParam();
    const auto bell = Make("PSVOIGT 0.1 0.5\n");
    ASSERT_NE(bell, nullptr);
    auto info = Prepare(*bell, 40.0);
    // Eta and H are set by hand, so CalculeIntensity has to run again before the record is used
    // for drawing.
    info->Eta = c.eta;
    info->H = 0.1;
    bell->CalculeIntensity(e, nullptr, nullptr, *info);
    // The term must first state that this record can be drawn at the points; without that the
    // comparison below would not test the intended path.
    ASSERT_TRUE(bell->get_DrawsCheaplyAtPoints(*info));
    // Abscissae as a file at 0.025° writes them, read back; the peak between two points.
    const double x0 = 40.0113;
    std::vector<double> offsets;
    for (int k = 0; k < c.count; ++k) {
        // With first = 1 and by = 1 the points are 40.025, 40.050 and so on; the first offset is
        // then 40.025 − 40.0113 = 0.0137.
        const double at = 40.0 + 0.025 * (c.first + c.by * k);
        char text[32];
        // Printing to three decimals and reading back gives the doubles a data file would give.
        // Their differences are equal only up to rounding, which a method stepping from point to
        // point has to tolerate.
        std::snprintf(text, sizeof text, "%.3f", at);
        // The sine makes the steps irregular: 0.01 moves points by up to 0.00025°, a clearly
        // uneven file, while 1e-7 moves them by 2.5e-9°, close to even but not quite.
        const double jitter = c.jitter * 0.025 * std::sin(1.7 * k);
        offsets.push_back(std::strtod(text, nullptr) + jitter - x0);
    }
    std::vector<double> expected(offsets.size());
    std::vector<double> actual(offsets.size());
    // The run evaluation is the yardstick, since the tail test above holds it to the two-share sum
    // bit for bit.
    bell->CalculeProfileNCRun(e, nullptr, nullptr, *info, offsets, expected);
    bell->CalculeProfileNCAtPoints(e, nullptr, nullptr, *info, offsets, actual);
    const double height = bell->CalculeProfileNC(e, nullptr, nullptr, *info, 0.0);
    int differing = 0;
    // The bound is relative at 1e-10, plus 1e-15 of the height for tails where a pure Gaussian is
    // almost 0 and errors carried from point to point no longer matter. The condition is negated
    // rather than turned round so that a NaN counts as a difference.
    for (std::size_t k = 0; k < offsets.size(); ++k)
        if (!(std::fabs(actual[k] - expected[k]) <= 1e-10 * expected[k] + 1e-15 * height) && differing++ < 3)
            ADD_FAILURE() << "offset " << offsets[k] << ": " << actual[k] << " for " << expected[k];
    EXPECT_EQ(differing, 0);
}

// The rows cover each way a recurrence could drift: starting at the centre or away from it, going
// up or down, growing before the centre and shrinking after it. GaussianFarInTheTails starts 12
// steps out, about three widths, and ends beyond ten, with no Lorentzian share to hide an error.
INSTANTIATE_TEST_SUITE_P(
    Bells, PsVoigtAtPoints,
    ::testing::Values(AtPointsCase{"RightOfTheCentre", 0.5, 1, 32, 1, 0.0},
                      AtPointsCase{"LeftOfTheCentreRising", 0.5, -31, 32, 1, 0.0},
                      AtPointsCase{"LeftOfTheCentreFalling", 0.5, 0, 32, -1, 0.0},
                      AtPointsCase{"AcrossTheCentre", 0.5, -100, 256, 1, 0.0},
                      AtPointsCase{"AcrossTheCentreFalling", 0.3, 120, 256, -1, 0.0},
                      AtPointsCase{"Gaussian", 0.0, -40, 81, 1, 0.0},
                      AtPointsCase{"Lorentzian", 1.0, -40, 81, 1, 0.0},
                      AtPointsCase{"MostlyLorentzian", 0.97, -40, 81, 1, 0.0},
                      AtPointsCase{"FarInTheTails", 0.5, 60, 32, 1, 0.0},
                      AtPointsCase{"GaussianFarInTheTails", 0.0, 12, 32, 1, 0.0},
                      AtPointsCase{"UnevenSteps", 0.5, -20, 41, 1, 0.01},
                      AtPointsCase{"BarelyUneven", 0.2, -20, 41, 1, 1e-7}),
    [](const ::testing::TestParamInfo<AtPointsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- syntax

struct SyntaxCase {
    // A line and whether reading and precalculating it must leave the error list empty.
    const char* name;
    const char* line;
    bool accepted;
};

void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }

class Syntax : public BellFixture, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(Syntax, LimitsAndDependencesOfTheParameters)
{
    const SyntaxCase& c = GetParam();
    // Built step by step instead of through Make, which would turn the errors expected from a
    // rejected line into test failures.
    auto bell = NewBell(c.line);
    ASSERT_NE(bell, nullptr);
    bell->IsErrorParameters = false;
    bell->InitializeProperties(pools.get());
    bell->Process(ReadOne(*pools, std::string(c.line) + "\n"));
    // Included so that the limits count whether they are checked on reading or on precalculation;
    // the list is read after both.
    bell->PreCalcule(&e.CarrierToCalcule, nullptr);
    const auto errors = pools->ErrorsRead();
    EXPECT_EQ(errors.empty(), c.accepted) << (errors.empty() ? "" : errors.front().Detail);
}

// Eta limits include 0 and 1 when Eta is given directly, but the seven-parameter form accepts −2,
// because its coefficients are judged per peak. The wavelength forms refuse xpeak even in
// (1.5+0*xpeak), whose value never changes: the dependence counts, not the result. "VOIGT 0 0"
// reads without error although both widths are zero; the width checks report it once a peak is
// prepared.
INSTANTIATE_TEST_SUITE_P(
    Bells, Syntax,
    ::testing::Values(SyntaxCase{"GaussZeroWidth", "GAUSS 0", false}, SyntaxCase{"GaussLaw", "GAUSS 0 0 -1 0", true},
                      SyntaxCase{"GaussPeakDependent", "GAUSS (0.01*xpeak)", true},
                      SyntaxCase{"GaussThreeParameters", "GAUSS 0.1 0.1 0.1", false},
                      SyntaxCase{"GaussWavelengthZeroWidth", "GAUSSWAVELENGTH 1.5 0", false},
                      SyntaxCase{"GaussWavelengthPeakDependent", "GAUSSWAVELENGTH 1.5 (0.0001*xpeak)", false},
                      SyntaxCase{"LorentzZeroWidth", "LORENTZ 0", false},
                      SyntaxCase{"LorentzLawNegative", "LORENTZ -0.01 0.1", true},
                      SyntaxCase{"LorentzWavelengthPeakDependent", "LORENTZWAVELENGTH (1.5+0*xpeak) 0.001", false},
                      SyntaxCase{"PsVoigtEtaAboveOne", "PSVOIGT 0.1 1.2", false},
                      SyntaxCase{"PsVoigtEtaOne", "PSVOIGT 0.1 1", true},
                      SyntaxCase{"PsVoigtEtaZero", "PSVOIGT 0.1 0", true},
                      SyntaxCase{"PsVoigtZeroWidth", "PSVOIGT 0 0.5", false},
                      SyntaxCase{"PsVoigtSevenFree", "PSVOIGT -1 0 0 0 -2 3 4", true},
                      SyntaxCase{"PsVoigtWavelengthEtaAboveOne", "PSVOIGTWAVELENGTH 1.5 0.001 1.5", false},
                      SyntaxCase{"PsVoigtWavelengthPeakDependent", "PSVOIGTWAVELENGTH 1.5 0.001 (xpeak/100)", false},
                      SyntaxCase{"VoigtZeroWidths", "VOIGT 0 0", true},
                      SyntaxCase{"VoigtNegativeGaussian", "VOIGT -0.1 0.1", false},
                      SyntaxCase{"VoigtWavelengthEtaBelowZero", "VOIGTWAVELENGTH 1.5 0.001 -0.1", false},
                      SyntaxCase{"VoigtWavelength", "VOIGTWAVELENGTH 1.5 0.001 0.3", true}),
    [](const ::testing::TestParamInfo<SyntaxCase>& info) { return std::string(info.param.name); });

TEST_F(BellFixture, VoigtTakesNoSplitChild)
{
    // The keyword alone is enough to choose the class; the parameters and the child come from the
    // text processed below.
    auto bell = NewBell("VOIGT");
    bell->IsErrorParameters = false;
    bell->InitializeProperties(pools.get());
    bell->Process(ReadOne(*pools, "VOIGT 0.1 0.1\n    SPLIT 0.2\n"));
    EXPECT_FALSE(pools->ErrorsRead().empty());
    // The refused child must leave no trace: besides the error, the term has no split and still
    // counts as symmetric, so later stages treat it as an ordinary Voigt.
    EXPECT_EQ(bell->get_Split(), nullptr);
    EXPECT_TRUE(bell->get_IsSymmetric());
}

}  // namespace
}  // namespace ProfilesTest
