// MICROSTRAINPAH and MICROSTRAINWUAH: contrast factors, the strain
// transform and the four checks of each class.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "foundation/Constants.h"
#include "profiles/DislocationMethods.h"
#include "profiles/MicrostrainFourier.h"
#include "tests/profiles/DislocationFixtures.h"

namespace ProfilesTest {
namespace {

using ObjectsTest::ErrorRow;
using Plinthos::NaN;

// Adds a reading of the errors held in the fixture's pools, so a case can assert that a term was
// processed and prepared without complaint.
class Microstrain : public AnisotropicFixture {
protected:
    std::vector<ErrorRow> Errors() const { return ObjectsTest::Errors(*pools); }
};

struct ContrastCase {
    const char* name;
    const char* line;
    Hkl hkl;
    double expected;
    double w2;  // the second shift weight; the first is 1 for WUAH, 0 without a shift for PAH
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ContrastCase. Without it a failing case would be printed as the raw bytes of the struct,
// pointers included.
void PrintTo(const ContrastCase& c, std::ostream* os) { *os << c.name; }

class MicrostrainContrast : public Microstrain, public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(MicrostrainContrast, OfTheReflection)
{
    const ContrastCase& c = GetParam();
    const auto term = MakeTerm(c.line);
    const auto info = Prepare(*term, Phase(MMinus3M), c.hkl, CubicD(c.hkl));
    // The streamed part is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(Errors().empty()) << std::get<3>(Errors().front());
    // The prepared record carries the contrast factor in EtaFT, the two strain widths in
    // ShapeValuesS and the second shift weight in HeightRight. The widths are compared exactly
    // because they must arrive unchanged from the script line, while the contrast factor is the
    // result of arithmetic and gets a tolerance.
    EXPECT_NEAR(info->EtaFT, c.expected, 1e-15);
    EXPECT_EQ(info->ShapeValuesS, (std::vector<double>{0.01, 0.002}));
    EXPECT_EQ(info->HeightRight, c.w2);
}

// For WUAH on (1 1 1) the cubic invariant (h²k² + k²l² + l²h²) / (h² + k² + l²)² is 3/9, which
// gives 0.4 + 0.3/3 = 0.5 and is also the expected second weight. For PAH on (2 1 0) the fourth
// powers sum to 16 + 1 = 17 and h²k² is 4, so the factor is (6.8 + 2.4) / 25 = 0.368. On (1 0 0)
// the mixed term vanishes and both classes give 0.4.
INSTANTIATE_TEST_SUITE_P(
    Microstrain, MicrostrainContrast,
    ::testing::Values(ContrastCase{"WuOn100IsE1", "MICROSTRAINWUAH 0.01 0.002 0.4 0.3\n", {1, 0, 0}, 0.4, 0.0},
                      ContrastCase{"WuOn111", "MICROSTRAINWUAH 0.01 0.002 0.4 0.3\n", {1, 1, 1}, 0.4 + 0.1, 1.0 / 3.0},
                      ContrastCase{"PahOn100IsE0", "MICROSTRAINPAH 0.01 0.002 0.4 0.3\n", {1, 0, 0}, 0.4, 0.0},
                      ContrastCase{"PahOn210", "MICROSTRAINPAH 0.01 0.002 0.4 0.3\n", {2, 1, 0},
                                   (17.0 * 0.4 + 2.0 * 4.0 * 0.3) / 25.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Microstrain, StrainTransformDecreasesFromOne)
{
    const Hkl hkl{1, 1, 0};
    const double d = CubicD(hkl);
    const auto term = Make<MicrostrainPAH>("MICROSTRAINPAH 0.01 0.002 0.4 0.3\n");
    const auto info = Prepare(*term, Phase(MMinus3M), hkl, d);
    const CarrierExperimental& e = *experiment.carrier;
    // At L = 0 the exponent is zero, so the value has to be exactly 1 with no imaginary part.
    EXPECT_EQ(term->CalculeProfileFT(e, nullptr, &reflection, *info, 0.0), ProfileBase::Complex(1.0, 0.0));
    const double c = info->EtaFT;
    double previous = 1.0;
    // The lengths shift the balance between the two widths: 0.01 L + 0.002 L² is 0.05 + 0.05 at 5,
    // 0.2 + 0.8 at 20 and 0.8 + 12.8 at 80. An error in either the linear or the quadratic part
    // therefore shows up.
    for (const double L : {5.0, 20.0, 80.0}) {
        SCOPED_TRACE(L);
        const ProfileBase::Complex value = term->CalculeProfileFT(e, nullptr, &reflection, *info, L);
        EXPECT_NEAR(value.real(), std::exp(-2.0 * M_PI * M_PI * c * (0.01 * L + 0.002 * L * L) / (d * d)), 1e-15);
        EXPECT_EQ(value.imag(), 0.0);
        EXPECT_LT(value.real(), previous);
        previous = value.real();
    }
    // The Wu term shares the transform.
    const auto wu = Make<MicrostrainWUAH>("MICROSTRAINWUAH 0.01 0.002 0.4 0.3\n");
    // The record prepared by the PAH term is passed to both calls, so the contrast factor is the
    // same and the results must agree exactly.
    EXPECT_EQ(wu->CalculeProfileFT(e, nullptr, &reflection, *info, 20.0),
              term->CalculeProfileFT(e, nullptr, &reflection, *info, 20.0));
}

TEST_F(Microstrain, ShiftWeightsOfBothClasses)
{
    const Hkl hkl{1, 1, 1};
    const auto pah = Make<MicrostrainPAH>("MICROSTRAINPAH 0.01 0.002 0.4 0.3\n    DISLOCATIONSHIFT 0.001 0\n");
    const auto info = Prepare(*pah, Phase(MMinus3M), hkl, CubicD(hkl));
    EXPECT_EQ(info->HeightLeft, 3.0);
    EXPECT_EQ(info->HeightRight, 3.0);
    // The asymmetry is the sum of the shifts times their weights: 3 × 0.001 + 3 × 0 = 0.003.
    EXPECT_DOUBLE_EQ(info->Asymmetry, 0.003);
    const auto wu = Make<MicrostrainWUAH>("MICROSTRAINWUAH 0.01 0.002 0.4 0.3\n    DISLOCATIONSHIFT 0 0.003\n");
    const auto wuInfo = Prepare(*wu, Phase(MMinus3M), hkl, CubicD(hkl));
    EXPECT_EQ(wuInfo->HeightLeft, 1.0);
    // Only the second shift is set here, so the weight 1/3 is what is tested: 1 × 0 + 0.003 / 3 =
    // 0.001.
    EXPECT_DOUBLE_EQ(wuInfo->Asymmetry, 0.001);
    EXPECT_TRUE(Errors().empty());
}

// ---- checks ----

class MicrostrainChecks : public AnisotropicChecks {};

TEST_P(MicrostrainChecks, RecordTheirTexts) { ExpectRecorded(); }

constexpr const char* Pah = "MICROSTRAINPAH";
// The expected word is the keyword as spelled in the script block, so rows with a mixed-case block
// write it out instead of using this constant.
constexpr const char* Wu = "MICROSTRAINWUAH";
// The PAH texts about the widths put "peak " in front of this label; the contrast texts and those
// of WUAH do not.
const std::string R111 = "Reflection (1 1 1) at 30";

// An expected row holds the script line, the code, the keyword and the text. The braces before the
// rows replace parameters by index, so {0, NaN} makes the first width NaN. In the first row (1 1
// 1) gives 2 × 3 × (-1) = -6, and (1.5/4)⁴ × (-6) = -0.1187. For WUAH a zero factor has code 2220
// and a NaN one 2210 with the same wording. In WuAllFour both zero widths are replaced by NaN, so
// check 4 stays silent and three rows remain.
INSTANTIATE_TEST_SUITE_P(
    Microstrain, MicrostrainChecks,
    ::testing::Values(
        // Check 1: the contrast factor (here d/a = 1.5/4 scales the Popa sum).
        CheckCase{"PahNegativeContrast", "MICROSTRAINPAH 0.01 0.002 0 -1\n", Phase(MMinus3M), Hkl{1, 1, 1}, {},
                  {{1, 2210, Pah, "Contrast factor can not be negative or NaN. Current -0.1187 for " + R111}}},
        CheckCase{"PahAxisCodeTheClassDoesNotKnow", "MICROSTRAINPAH 0.01 0.002 1 1 1 1 1 1 1 1 1\n", Phase(TwoM, 10),
                  Hkl{1, 1, 1}, {},
                  {{1, 2210, Pah, "Contrast factor can not be negative or NaN. Current NaN for " + R111}}},
        CheckCase{"WuZeroContrastIsOutOfLimits", "MICROSTRAINWUAH 0.01 0.002 0 0\n", Phase(MMinus3M), Hkl{1, 1, 1}, {},
                  {{1, 2220, Wu, "Contrast factor of MICROSTRAINWUAH must be more than zero. Current 0 for " + R111}}},
        CheckCase{"WuPeakWithoutIndices", "MICROSTRAINWUAH 0.01 0.002 0.4 0.3\n", Phase(MMinus3M), std::nullopt, {},
                  {{1, 2210, Wu, "Contrast factor of MICROSTRAINWUAH must be more than zero. Current NaN for Peak at 30"}}},
        // Checks 2 and 3: NaN widths; a NaN one does not count as zero in check 4.
        CheckCase{"PahFirstNaN", "MICROSTRAINPAH 0.01 0 0.4 0.3\n", Phase(MMinus3M), Hkl{1, 1, 1}, {{0, NaN}},
                  {{1, 2210, Pah, "The first parameter of MICROSTRAINPAH could not be NaN. Current NaN for peak " + R111}}},
        CheckCase{"PahSecondNaN", "MICROSTRAINPAH 0.01 0.002 0.4 0.3\n", Phase(MMinus3M), Hkl{1, 1, 1}, {{1, NaN}},
                  {{1, 2210, Pah, "The second parameter of MICROSTRAINPAH could not be NaN. Current NaN for peak " + R111}}},
        CheckCase{"WuFirstNaN", "MicrostrainWUAH 0.01 0 0.4 0.3\n", Phase(MMinus3M), Hkl{1, 1, 1}, {{0, NaN}},
                  {{1, 2210, "MicrostrainWUAH",
                    "The first parameter of MicrostrainWUAH could not be NaN. Current NaN for " + R111}}},
        CheckCase{"WuSecondNaN", "MICROSTRAINWUAH 0.01 0.002 0.4 0.3\n", Phase(MMinus3M), Hkl{1, 1, 1}, {{1, NaN}},
                  {{1, 2210, Wu, "The second parameter of MICROSTRAINWUAH could not be NaN. Current NaN for " + R111}}},
        // Check 4: both widths zero.
        CheckCase{"PahBothZero", "MICROSTRAINPAH 0 0 0.4 0.3\n", Phase(MMinus3M), Hkl{1, 1, 1}, {},
                  {{1, 2210, Pah,
                    "The first and second parameters of MICROSTRAINPAH could not be simunateously zero. Current 0 "
                    "and 0 for peak " + R111}}},
        CheckCase{"WuBothZero", "MICROSTRAINWUAH 0 0 0.4 0.3\n", Phase(MMinus3M), Hkl{1, 1, 1}, {},
                  {{1, 2210, Wu,
                    "The first and second parameters of MICROSTRAINWUAH could not be simunateously zero. Current 0 "
                    "and 0 for " + R111}}},
        // Every check that applies is recorded.
        CheckCase{"WuAllFour", "MICROSTRAINWUAH 0 0 0 0\n", Phase(MMinus3M), Hkl{1, 1, 1}, {{0, NaN}, {1, NaN}},
                  {{1, 2220, Wu, "Contrast factor of MICROSTRAINWUAH must be more than zero. Current 0 for " + R111},
                   {1, 2210, Wu, "The first parameter of MICROSTRAINWUAH could not be NaN. Current NaN for " + R111},
                   {1, 2210, Wu, "The second parameter of MICROSTRAINWUAH could not be NaN. Current NaN for " + R111}}},
        // Class and count checks.
        CheckCase{"PahTooFewForMMinus3M", "MICROSTRAINPAH 0.01 0.002 0.4\n", Phase(MMinus3M), Hkl{1, 1, 1}, {},
                  {{1, 1132, Pah, "\"m-3m\" Laue group accepts 4 parameters: alpha, beta + 2 contrast factor parameters"}}},
        CheckCase{"PahTooManyForMMinus3M", "MICROSTRAINPAH 0.01 0.002 0.4 0.3 0.1\n", Phase(MMinus3M), Hkl{1, 1, 1},
                  {},
                  {{1, 1132, Pah, "\"m-3m\" Laue group accepts 4 parameters: alpha, beta + 2 contrast factor parameters"}}},
        CheckCase{"PahShiftOnNonCubic", "MICROSTRAINPAH 0.01 0.002 0.4 0.3 0.1\n    DISLOCATIONSHIFT 0.1 0\n",
                  Phase(SixMmm), Hkl{1, 1, 0}, {},
                  {{1, 2220, Pah, "The DislocationShift only can be used for cubic structure."},
                   {2, 2220, "DISLOCATIONSHIFT", "DislocationShift is NaN for Reflection (1 1 0) at 30"}}},
        CheckCase{"WuOnHexagonalNamesItsWord", "MicrostrainWuAH 0.01 0.002 0.4 0.3\n", Phase(SixMmm), Hkl{1, 1, 0}, {},
                  {{1, 2220, "MicrostrainWuAH", "The profile MicrostrainWuAH only can be used for cubic structure."}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ProfilesTest
