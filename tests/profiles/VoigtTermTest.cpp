// The Voigt terms: the profile their transform gives back in 2θ against
// scipy's Voigt profile, the widths of their forms and their place in the
// pipeline (Fourier space only).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/language/math/ReferenceTable.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/math/Fft.h"
#include "tests/profiles/BellFixtures.h"

namespace ProfilesTest {
namespace {

using DovrakelTests::ParseDouble;
using DovrakelTests::ReadReferenceTable;

using Plinthos::NaN;

// The grid an experimental builds for data over 10–90° in 0.02° steps with
// λ = 1.5406 Å: ±4° in reciprocal units on 2048 points.
class VoigtFixture : public BellFixture {
protected:
    VoigtFixture() : BellFixture(Experiment(10.0, 90.0, 0.02, 2048, 4.0, 1.5406)) {}
};

// The reference rows of one (HG, HL): offset index j → (x_j, density).
using Rows = std::map<int, std::pair<double, double>>;

std::map<std::pair<double, double>, Rows> ReferenceCases()
{
    std::map<std::pair<double, double>, Rows> cases;
    for (const auto& row : ReadReferenceTable("tests/profiles/voigt_reference.tsv"))
        cases[{ParseDouble(row.at(0)), ParseDouble(row.at(1))}][std::stoi(row.at(2))] = {ParseDouble(row.at(3)),
                                                                                          ParseDouble(row.at(4))};
    return cases;
}

// The peak transformed back from the Fourier grid and normalised to unit
// area, as the pipeline adds a Fourier-space peak, matches the Voigt profile
// within 1e-3 of its maximum; the Fourier variable's (N − 1)/N factor
// narrows the peak by about 5e-4.
TEST_F(VoigtFixture, BackTransformMatchesScipyVoigtProfile)
{
    const auto cases = ReferenceCases();
    ASSERT_EQ(cases.size(), 6u);
    const std::vector<double>& s = e.SGrid;
    for (const auto& [widths, rows] : cases) {
        const std::string line = "VOIGT " + Plinthos::Numbers::Format(widths.first) + " " +
                                 Plinthos::Numbers::Format(widths.second) + "\n";
        SCOPED_TRACE(line);
        const auto bell = Make(line);
        ASSERT_NE(bell, nullptr);
        const auto info = Prepare(*bell, 30.0);
        bell->CalculeYFT(e, nullptr, nullptr, *info);
        ASSERT_EQ(info->YFT.size(), s.size());
        Dovrakel::Math::RadixTwoPlan::ForSize(s.size()).Transform(info->YFT.span(), true);
        const double area = ProfileMethods::CalculeNumericArea(std::as_const(info->YFT).span(), s) * info->DS2X;

        double maximum = 0.0;
        for (const auto& [j, row] : rows) maximum = std::max(maximum, row.second);
        double worst = 0.0;
        for (const auto& [j, row] : rows) {
            const auto at = static_cast<std::size_t>(j);
            ASSERT_NEAR(s[at] * info->DS2X, row.first, 1e-12) << "grid offset " << j;
            const double value = info->YFT[at].real() / area;
            worst = std::max(worst, std::fabs(value - row.second));
        }
        EXPECT_LT(worst, 1e-3 * maximum);
    }
}

// ---------------------------------------------------------------- widths

struct WidthCase {
    const char* name;
    const char* line;
    double twoTheta;
    double h;
    double eta;
    double gaussian;
    double lorentzian;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class VoigtWidths : public VoigtFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(VoigtWidths, OfEachForm)
{
    const WidthCase& c = GetParam();
    const auto bell = Make(std::string(c.line) + "\n");
    ASSERT_NE(bell, nullptr);
    const auto info = Prepare(*bell, c.twoTheta);
    const auto same = [](double actual, double expected) {
        return std::isnan(expected) ? std::isnan(actual) : std::fabs(actual - expected) <= 1e-15 * std::fabs(expected);
    };
    EXPECT_TRUE(same(info->H, c.h)) << info->H;
    EXPECT_TRUE(same(info->Eta, c.eta)) << info->Eta;
    ASSERT_EQ(info->ShapeValues.size(), 2u);
    EXPECT_TRUE(same(info->ShapeValues[0], c.gaussian)) << info->ShapeValues[0];
    EXPECT_TRUE(same(info->ShapeValues[1], c.lorentzian)) << info->ShapeValues[1];
    // Each width in reciprocal units: the s-distance between its two half-width angles.
    const double theta = c.twoTheta / 2.0 * 0.017453292519943295;
    for (std::size_t k = 0; k < 2; ++k) {
        const double quarter = info->ShapeValues[k] / 4.0 * 0.017453292519943295;
        EXPECT_NEAR(info->ShapeValuesS.at(k), 2.0 / 1.5406 * (std::sin(theta + quarter) - std::sin(theta - quarter)),
                    1e-15)
            << k;
    }
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

const double HalfSplit = 0.1 / (std::sqrt(1.2165975) + 0.5346);

INSTANTIATE_TEST_SUITE_P(
    Voigt, VoigtWidths,
    ::testing::Values(
        WidthCase{"GivenWidths", "VOIGT 0.05 0.03", 40.0, NaN, NaN, 0.05, 0.03},
        WidthCase{"GivenPureLorentzian", "VOIGT 0 0.03", 40.0, NaN, NaN, 0.0, 0.03},
        WidthCase{"CombinedWithoutLorentzian", "VOIGT 0 0 0.01 0 0 0", 40.0, 0.1, 0.0, 0.1, 0.0},
        WidthCase{"EtaZeroIsGaussian", "VOIGT 0 0 0.01 0 0 0 0", 40.0, 0.1, 0.0, 0.1, 0.0},
        WidthCase{"EtaOneIsLorentzian", "VOIGT 0 0 0.01 0 1 0 0", 40.0, 0.1, 1.0, 0.0, 0.1},
        WidthCase{"EtaHalf", "VOIGT 0 0 0.01 0 0.5 0 0", 40.0, 0.1, 0.5, HalfSplit, HalfSplit},
        WidthCase{"EtaHalfFromPeakExpressions", "VOIGT 0 0 (0.01+0*xpeak) 0 (0.5+0*xpeak) 0 0", 40.0, 0.1, 0.5,
                  HalfSplit, HalfSplit},
        WidthCase{"WavelengthPureLorentzian", "VOIGTWAVELENGTH 1.5406 0.0005 1", 90.0, 0.037190561802597895, 1.0,
                  0.0, 0.037190561802597895}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- place in the pipeline

TEST_F(VoigtFixture, LivesInFourierSpaceOnly)
{
    for (const char* line : {"VOIGT 0 0 0.01 0 0.4 0 0\n", "VOIGTWAVELENGTH 1.5406 0.0005 0.5\n"}) {
        SCOPED_TRACE(line);
        const auto bell = Make(line);
        ASSERT_NE(bell, nullptr);
        EXPECT_FALSE(bell->get_CanRealSpace());
        EXPECT_TRUE(bell->get_CanFFTSpace());
        EXPECT_TRUE(bell->get_IsSymmetric());
        EXPECT_EQ(bell->get_SpaceDefault(), EP::FFT);
        const auto info = Prepare(*bell, 40.0);
        EXPECT_TRUE(std::isnan(bell->CalculeProfile(e, nullptr, nullptr, *info, 40.0)));
        // Area and breadth are measured by the pipeline on the sampled peak.
        bell->CalculeArea(e, nullptr, nullptr, *info);
        EXPECT_TRUE(std::isnan(info->Area));
        EXPECT_TRUE(std::isnan(info->Beta));
        EXPECT_EQ(info->Fwhm, info->H) << info->H;
    }
}

}  // namespace
}  // namespace ProfilesTest
