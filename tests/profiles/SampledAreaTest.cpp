// The area a sampled bell keeps: the analytic areas of the shapes between two
// offsets, the factor that brings a sampled area back to its analytic one,
// and the samples of peaks narrower than a few steps on the data grid and on
// the numerical-convolution grid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "foundation/Constants.h"
#include "language/math/DiffractionMethods.h"
#include "profiles/ProfileMethods.h"
#include "tests/profiles/BellFixtures.h"

namespace ProfilesTest {
namespace {

using Plinthos::NaN;

// ∫ f over [a, b] by five-point Gauss–Legendre on `panels` equal panels.
template <class F>
double Integral(const F& f, double a, double b, int panels = 4000)
{
    static constexpr std::array<double, 5> nodes{0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                                 0.9061798459386640};
    static constexpr std::array<double, 5> weights{0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                                   0.2369268850561891, 0.2369268850561891};
    const double h = (b - a) / panels;
    double sum = 0.0;
    for (int p = 0; p < panels; ++p) {
        const double mid = a + (p + 0.5) * h;
        for (std::size_t k = 0; k < nodes.size(); ++k) sum += weights[k] * h / 2.0 * f(mid + nodes[k] * h / 2.0);
    }
    return sum;
}

// ---------------------------------------------------------------- areas between offsets

struct BetweenCase {
    const char* name;
    const char* block;
    double u1, u2;
};

void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }

class AreaBetween : public BellFixture, public ::testing::WithParamInterface<BetweenCase> {};

// Against the integral of the term's own shape, both halves of a split one included.
TEST_P(AreaBetween, IsTheIntegralOfTheShape)
{
    const BetweenCase& c = GetParam();
    const auto bell = Make(c.block);
    ASSERT_NE(bell, nullptr);
    const double x0 = 40.0;
    const auto info = Prepare(*bell, x0);
    const auto shape = [&](double u) { return bell->CalculeProfile(e, nullptr, nullptr, *info, x0 + u); };
    // Panels meet at the centre, where a split shape changes its width.
    const double expected = c.u1 < 0.0 && c.u2 > 0.0 ? Integral(shape, c.u1, 0.0) + Integral(shape, 0.0, c.u2)
                                                      : Integral(shape, c.u1, c.u2);
    EXPECT_NEAR(bell->CalculeAreaBetween(*info, c.u1, c.u2), expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Bells, AreaBetween,
    ::testing::Values(BetweenCase{"GaussCore", "GAUSS 0.1\n", -0.05, 0.05},
                      BetweenCase{"GaussOneSide", "GAUSS 0.1\n", 0.02, 0.3},
                      BetweenCase{"LorentzWide", "LORENTZ 0.1\n", -2.0, 1.0},
                      BetweenCase{"PsVoigt", "PSVOIGT 0.1 0.3\n", -0.4, 0.1},
                      BetweenCase{"GaussSplit", "GAUSS 0.1\n    SPLIT 0.5\n", -0.2, 0.1},
                      BetweenCase{"LorentzSplitLeftOnly", "LORENTZ 0.1\n    SPLIT -0.4\n", -0.3, -0.01},
                      BetweenCase{"PsVoigtSplit", "PSVOIGT 0.1 0.6\n    SPLIT 0.3\n", -0.25, 0.5}),
    [](const ::testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

// Far tails keep their digits: the difference of two error functions (or
// arctangents) near 1 would lose them all. References: Python 3.11 math,
// ½ (erfc(c u1) − erfc(c u2)) with c = 2√(ln 2)/H, and (atan(2u2/H) − atan(2u1/H))/π.
TEST(DiffractionMethods, AreasOfFarTailsKeepTheirDigits)
{
    using Dovrakel::Math::DiffractionMethods;
    EXPECT_NEAR(DiffractionMethods::GaussianArea(0.3, 0.35, 0.1) / 8.061233475320877e-13, 1.0, 1e-12);
    EXPECT_NEAR(DiffractionMethods::GaussianArea(-0.7, -0.6, 0.1) / 1.2598904217217418e-45, 1.0, 1e-12);
    EXPECT_NEAR(DiffractionMethods::LorentzArea(-20.0, -10.0, 0.1) / 0.0007957631106042262, 1.0, 1e-12);
    EXPECT_NEAR(DiffractionMethods::GaussianArea(-0.05, 0.05, 0.1), 0.760968108550488, 1e-15);
    EXPECT_NEAR(DiffractionMethods::LorentzArea(-0.05, 0.05, 0.1), 0.5, 1e-15);
}

// ---------------------------------------------------------------- the factor

TEST(ProfileMethods, AreaFactorScalesOnlyWhatLiesOutsideTheTolerance)
{
    struct Case {
        const char* name;
        double drawn, absolute, expected;
        double factor;  // NaN: drawn as bin averages
    };
    const Case cases[] = {
        {"InsideTheBand", 1.0009, 1.0009, 1.0, 1.0},
        {"BelowToTheLowerEdge", 0.5, 0.5, 1.0, 0.999 / 0.5},
        {"AboveToTheUpperEdge", 2.0, 2.0, 1.0, 1.001 / 2.0},
        {"NothingSampled", 0.0, 0.0, 1.0, NaN},
        {"SamplesThatCancel", 0.5, 0.9, 1.0, NaN},
        {"NoAnalyticArea", 0.5, 0.5, NaN, 1.0},
        {"NaNSamplesStay", NaN, NaN, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const double factor = ProfileMethods::AreaFactor(c.drawn, c.absolute, c.expected);
        if (std::isnan(c.factor)) {
            EXPECT_TRUE(std::isnan(factor)) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(factor, c.factor) << c.name;
        }
    }
}

// ---------------------------------------------------------------- narrow peaks on the grids

struct NarrowCase {
    const char* name;
    const char* block;  // the width is the step (0.01) times `ratio` and goes in with {}
    double ratio;
    double offset;  // of the peak from a data point, in steps
};

void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.name; }

std::string Block(const NarrowCase& c)
{
    std::string block = c.block;
    const auto at = block.find("{}");
    char width[32];
    std::snprintf(width, sizeof width, "%.17g", c.ratio * 0.01);
    return block.replace(at, 2, width);
}

class NarrowPeaks : public BellFixture, public ::testing::WithParamInterface<NarrowCase> {
protected:
    NarrowPeaks() { experiment.carrier->Cutoff = 0.0; }
};

// Sampled at a point per step, a peak of any width keeps its unit area
// within the tolerance (a Lorentzian's tails beyond the segment aside).
TEST_P(NarrowPeaks, KeepTheirAreaOnTheDataGrid)
{
    const NarrowCase& c = GetParam();
    const auto bell = Make(Block(c));
    ASSERT_NE(bell, nullptr);
    const double x0 = 30.0 + c.offset * 0.01;
    auto info = Prepare(*bell, x0);
    bell->CalculeYc(e, nullptr, nullptr, *info);
    double area = 0.0;
    for (double y : info->Y) area += y * 0.01;
    EXPECT_NEAR(area, 1.0, 1.2e-3);
    EXPECT_EQ(info->Area, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Bells, NarrowPeaks,
    ::testing::Values(NarrowCase{"GaussTenthOnAPoint", "GAUSS {}\n", 0.1, 0.0},
                      NarrowCase{"GaussTenthBetween", "GAUSS {}\n", 0.1, 0.4},
                      NarrowCase{"GaussOneStepOnAPoint", "GAUSS {}\n", 1.0, 0.0},
                      NarrowCase{"GaussOneStepBetween", "GAUSS {}\n", 1.0, 0.4},
                      NarrowCase{"LorentzTenthBetween", "LORENTZ {}\n", 0.1, 0.4},
                      NarrowCase{"LorentzOneStepOnAPoint", "LORENTZ {}\n", 1.0, 0.0},
                      NarrowCase{"PsVoigtThousandthBetween", "PSVOIGT {} 0.5\n", 0.001, 0.3},
                      NarrowCase{"PsVoigtHalfStep", "PSVOIGT {} 0.5\n", 0.5, 0.2}),
    [](const ::testing::TestParamInfo<NarrowCase>& info) { return std::string(info.param.name); });

// The numerical-convolution grid is centred on the peak, so only the width matters there.
TEST_F(BellFixture, NarrowPeaksKeepTheirAreaOnTheConvolutionGrid)
{
    experiment.carrier->Cutoff = 0.0;
    for (const char* block : {"GAUSS 0.001\n", "GAUSS 0.01\n", "LORENTZ 0.001\n", "LORENTZ 0.01\n",
                              "PSVOIGT 0.00001 0.5\n", "PSVOIGT 0.005 0.5\n"}) {
        SCOPED_TRACE(block);
        const auto bell = Make(block);
        ASSERT_NE(bell, nullptr);
        auto info = Prepare(*bell, 30.0);
        CarrierReflection reflection = Peak(30.0);
        bell->CalculeYNC(e, nullptr, &reflection, *info);
        double area = 0.0;
        for (double y : info->Y) area += y * 0.01;
        // The grid reaches 4° from the peak: a Lorentzian's tails beyond it, H/(4π) of its area, are missing.
        EXPECT_NEAR(area, 1.0, 1.2e-3 + info->H / (4.0 * std::numbers::pi));
    }
}

TEST_F(BellFixture, AHalfNarrowerThanTheStepKeepsTheArea)
{
    // GAUSS 0.1 split 0.99: the left half is 0.001 wide, a tenth of the step.
    const auto bell = Make("GAUSS 0.1\n    SPLIT 0.99\n");
    ASSERT_NE(bell, nullptr);
    experiment.carrier->Cutoff = 0.0;
    auto info = Prepare(*bell, 30.0043);
    bell->CalculeYc(e, nullptr, nullptr, *info);
    double area = 0.0;
    for (double y : info->Y) area += y * 0.01;
    EXPECT_NEAR(area, 1.0, 1.2e-3);
}

// A peak whose samples already hold its area within the tolerance keeps them exactly.
TEST_F(BellFixture, APeakSampledWellEnoughIsLeftAsItIs)
{
    for (const char* block : {"GAUSS 0.025\n", "PSVOIGT 0.028 0.4\n", "GAUSS 0.2\n"}) {
        SCOPED_TRACE(block);
        const auto bell = Make(block);
        ASSERT_NE(bell, nullptr);
        auto info = Prepare(*bell, 30.0037);
        bell->CalculeYc(e, nullptr, nullptr, *info);
        const std::vector<double>& x = experiment.X();
        for (std::int32_t i = info->IndexMin; i <= info->IndexMax; ++i) {
            const auto at = static_cast<std::size_t>(i);
            ASSERT_EQ(info->Y[at], bell->CalculeProfile(e, nullptr, nullptr, *info, x[at])) << i;
        }
    }
}

}  // namespace
}  // namespace ProfilesTest
