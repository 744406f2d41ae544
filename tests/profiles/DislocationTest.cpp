// DISLOCATION and DISLOCATIONPOPA: the Wilkens function and transform, the
// contrast factors, the shift child and the checks.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "foundation/Constants.h"
#include "profiles/DislocationMethods.h"
#include "profiles/DislocationTerms.h"
#include "tests/profiles/DislocationFixtures.h"

namespace ProfilesTest {
namespace {

using ObjectsTest::ErrorRow;
using Plinthos::NaN;

// The inner form is 7/4 − ln 2 − ln η + η²/6 − 32η³/(225π). At η = 1 that is 1.75 − 0.6931 + 0 +
// 0.1667 − 0.0453 = 1.1782, while the outer form gives 1.1792. The two values lie about 1e-3
// apart, so the test fixes which side owns the boundary as well as the formulas.
TEST(WilkensFunction, BothBranchesMeetAtOne)
{
    // η = 1 still takes the inner form; the outer form gives a slightly different value there.
    EXPECT_EQ(DislocationMethods::WilkensFunctionSimplified(1.0), 1.1782487467383602);
    // The next double above 1 is the smallest η that takes the outer form.
    EXPECT_NEAR(DislocationMethods::WilkensFunctionSimplified(std::nextafter(1.0, 2.0)), 1.179209446261134, 1e-15);
    // The inner form grows like −ln η; the outer one falls like 1/η.
    EXPECT_NEAR(DislocationMethods::WilkensFunctionSimplified(0.01), 7.0 / 4.0 - std::log(2.0) - std::log(0.01) +
                                                                         1e-4 / 6.0 - 32.0 / (225.0 * M_PI) * 1e-6,
                1e-14);
    // Multiplying by η isolates the leading coefficient 256/(45π) ≈ 1.811. The tolerance is wide
    // because the lower-order terms have not fully died out at η = 1e4.
    EXPECT_NEAR(DislocationMethods::WilkensFunctionSimplified(1e4) * 1e4, 256.0 / (45.0 * M_PI), 1e-3);
    // Comparisons with NaN are false, so NaN falls into one of the branches and has to come out of
    // it as NaN.
    EXPECT_TRUE(std::isnan(DislocationMethods::WilkensFunctionSimplified(NaN)));
}

// The invariant is (h²k² + k²l² + l²h²) / (h² + k² + l²)². It runs from 0 on the cube axes to 1/3
// on the body diagonals, which are the two ends checked here.
TEST(CubicInvariant, TakesItsThreeKnownValues)
{
    EXPECT_EQ(DislocationMethods::DislocationH2({1, 0, 0}), 0.0);
    EXPECT_EQ(DislocationMethods::DislocationH2({1, 1, 1}), 1.0 / 3.0);
    EXPECT_EQ(DislocationMethods::DislocationH2({1, 1, 0}), 0.25);
    // Signs and a common factor cancel: −2 0 2 gives 16 / 8² = 0.25, the same as 1 1 0.
    EXPECT_EQ(DislocationMethods::DislocationH2({-2, 0, 2}), 0.25);
}

class DislocationTerm : public AnisotropicFixture {
protected:
    // Inside the class this member hides the free function of the same name, hence the qualified
    // call. It reads the fixture's own pools, where errors from parsing and from preparing a peak
    // both end up.
    std::vector<ErrorRow> Errors() const { return ObjectsTest::Errors(*pools); }
};

struct ContrastCase {
    const char* name;
    const char* line;
    Hkl hkl;
    // The contrast factor that preparing the peak must leave in EtaFT.
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const ContrastCase& c, std::ostream* os) { *os << c.name; }

class DislocationContrast : public DislocationTerm, public ::testing::WithParamInterface<ContrastCase> {};

// Preparing a peak must reduce the term's parameters to what the transform reads later: the
// contrast factor in EtaFT, and density, radius and squared Burgers length in ShapeValuesS.
// HeightLeft and HeightRight carry the two weights that a shift child would use, and they are
// filled even though these lines have no such child.
TEST_P(DislocationContrast, FollowsTheFormOfTheLine)
{
    const ContrastCase& c = GetParam();
    const auto term = Make<Dislocation>(c.line);
    const auto info = Prepare(*term, Phase(MMinus3M), c.hkl, CubicD(c.hkl));
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty list.
    ASSERT_TRUE(Errors().empty()) << std::get<3>(Errors().front());
    EXPECT_DOUBLE_EQ(info->EtaFT, c.expected);
    EXPECT_EQ(info->ShapeValuesS, (std::vector<double>{1e-3, 100.0, 2.5 * 2.5}));
    EXPECT_EQ(info->HeightLeft, 1.0);
    EXPECT_EQ(info->HeightRight, DislocationMethods::DislocationH2(c.hkl));
    EXPECT_TRUE(std::isnan(info->HS));
}

// After the first three numbers come a and b of the edge part, a and b of the screw part, and the
// edge fraction. Each part is a + b·H2, and a short line has the edge part alone. For the mixed
// case on 111, H2 = 1/3 gives 0.25 · 0.3667 + 0.75 · 0.6333 = 0.5667.
INSTANTIATE_TEST_SUITE_P(
    Dislocation, DislocationContrast,
    ::testing::Values(ContrastCase{"LinearOn100IsDislA", "DISLOCATION 1e-3 100 2.5 0.3 0.2\n", {1, 0, 0}, 0.3},
                      ContrastCase{"LinearOn111", "DISLOCATION 1e-3 100 2.5 0.3 0.2\n", {1, 1, 1}, 0.3 + 0.2 / 3.0},
                      ContrastCase{"EdgeOnly", "DISLOCATION 1e-3 100 2.5 0.3 0.2 0.5 0.4 1\n", {1, 1, 0}, 0.3 + 0.05},
                      ContrastCase{"ScrewOnly", "DISLOCATION 1e-3 100 2.5 0.3 0.2 0.5 0.4 0\n", {1, 1, 0}, 0.5 + 0.1},
                      ContrastCase{"EdgeAndScrewMixed", "DISLOCATION 1e-3 100 2.5 0.3 0.2 0.5 0.4 0.25\n", {1, 1, 1},
                                   0.25 * (0.3 + 0.2 / 3.0) + 0.75 * (0.5 + 0.4 / 3.0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The edge fraction is 0, so plain mixing would drop the edge part entirely. With NaN screw values
// the edge part counts in full instead: 0.3 + 0.2/3 = 0.3667.
TEST_F(DislocationTerm, NaNScrewValuesFallBackToTheEdgePart)
{
    const auto term = Make<Dislocation>("DISLOCATION 1e-3 100 2.5 0.3 0.2 0.5 0.4 0\n");
    // Make has already run PreCalcule, which fills this cache. Replacing the values earlier would
    // let that step overwrite them.
    term->ParametersValue[5] = NaN;  // ascrew
    term->ParametersValue[6] = NaN;  // bscrew
    const auto info = Prepare(*term, Phase(MMinus3M), Hkl{1, 1, 1}, CubicD({1, 1, 1}));
    EXPECT_DOUBLE_EQ(info->EtaFT, 0.3 + 0.2 / 3.0);
}

TEST_F(DislocationTerm, WilkensTransform)
{
    const Hkl hkl{1, 1, 1};
    const double d = CubicD(hkl);
    const auto term = Make<Dislocation>("DISLOCATION 1e-3 100 2.5 0.3 0.2\n");
    const auto info = Prepare(*term, Phase(MMinus3M), hkl, d);
    const CarrierExperimental& e = *experiment.carrier;

    // The logarithm in the Wilkens function diverges at L = 0, so the product with L² cannot be
    // evaluated there directly. The limit is 1, and it must come out exactly.
    const ProfileBase::Complex atZero = term->CalculeProfileFT(e, nullptr, &reflection, *info, 0.0);
    EXPECT_EQ(atZero.real(), 1.0);
    EXPECT_EQ(atZero.imag(), 0.0);
    const double c = 0.3 + 0.2 / 3.0;
    // With a radius of 100 these lengths give η = 0.1, 1 and 2.5: the inner form, its boundary and
    // the outer form.
    for (const double L : {10.0, 100.0, 250.0}) {
        SCOPED_TRACE(L);
        const double exponent =
            -M_PI / 2.0 * 1e-3 * 2.5 * 2.5 * c * (L / d) * (L / d) * DislocationMethods::WilkensFunctionSimplified(L / 100.0);
        const ProfileBase::Complex value = term->CalculeProfileFT(e, nullptr, &reflection, *info, L);
        EXPECT_NEAR(value.real(), std::exp(exponent), 1e-14);
        EXPECT_EQ(value.imag(), 0.0);
    }
    // The same record read through the Popa term gives the same transform.
    const auto popa = Make<DislocationPopa>("DISLOCATIONPOPA 1e-3 100 2.5 0.3 0.2\n");
    EXPECT_EQ(popa->CalculeProfileFT(e, nullptr, &reflection, *info, 100.0),
              term->CalculeProfileFT(e, nullptr, &reflection, *info, 100.0));
}

TEST_F(DislocationTerm, HasNoRealSpaceQuantities)
{
    const auto term = Make<Dislocation>("DISLOCATION 1e-3 100 2.5 0.3 0.2\n");
    EXPECT_FALSE(term->get_CanRealSpace());
    EXPECT_TRUE(term->get_CanFFTSpace());
    EXPECT_EQ(term->get_SpaceToCalcule(), EP::FFT);
    ProfileInfo info;
    // Starting from ordinary numbers shows that the NaN values come from the three calls below.
    // These calls also have to manage with a null phase and a null reflection.
    info.Area = info.Beta = info.Fwhm = 1.0;
    term->CalculeArea(*experiment.carrier, nullptr, nullptr, info);
    term->CalculeBeta(*experiment.carrier, nullptr, nullptr, info);
    term->CalculeFwhm(*experiment.carrier, nullptr, nullptr, info);
    EXPECT_TRUE(std::isnan(info.Area) && std::isnan(info.Beta) && std::isnan(info.Fwhm));
}

// ---- the shift child ----

struct ShiftCase {
    const char* name;
    // Without a line end, since the test adds it before it appends the child line.
    const char* text;
    Hkl hkl;
    // Expected weights of the child's two parameters; the shift is their weighted sum.
    double w1, w2;
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class ShiftedTransform : public DislocationTerm, public ::testing::WithParamInterface<ShiftCase> {};

// A shift may turn the phase of each Fourier coefficient but must leave its magnitude alone. Two
// terms from the same text, one with the child and one without, are run on the same peak and
// compared point by point.
TEST_P(ShiftedTransform, IsAPhaseFactorOnTheUnshiftedTransform)
{
    const ShiftCase& c = GetParam();
    const CarrierPhase cubic = Phase(MMinus3M);
    const double d = CubicD(c.hkl);
    const std::string line = std::string(c.text) + "\n";
    const auto shifted = MakeTerm(line + "    DISLOCATIONSHIFT 0.002 -0.001\n");
    const auto reference = MakeTerm(line);
    ASSERT_NE(shifted->get_DislocationShift(), nullptr);

    const auto info = Prepare(*shifted, cubic, c.hkl, d);
    ASSERT_TRUE(Errors().empty()) << std::get<3>(Errors().front());
    EXPECT_EQ(info->HeightLeft, c.w1);
    EXPECT_EQ(info->HeightRight, c.w2);
    // For the Popa term on 210 this is 0.002 · 17 − 0.001 · 4 = 0.030.
    EXPECT_DOUBLE_EQ(info->Asymmetry, 0.002 * c.w1 - 0.001 * c.w2);
    shifted->CalculeYFT(*experiment.carrier, &cubic, &reflection, *info);

    // Prepare overwrites the fixture's single reflection. That is harmless here because both terms
    // use the same hkl and d.
    const auto unshifted = Prepare(*reference, cubic, c.hkl, d);
    EXPECT_EQ(unshifted->Asymmetry, 0.0);
    reference->CalculeYFT(*experiment.carrier, &cubic, &reflection, *unshifted);

    const std::size_t n = info->YFT.size();
    ASSERT_EQ(n, 2048u);
    // Entries i and n − i are complex conjugates, as the transform of a real profile requires.
    // Indices 0 and n/2 are their own mirrors, so the loop runs over 1 to 1023 and leaves them
    // out.
    for (std::size_t i = 1; i < n / 2; ++i) {
        ASSERT_EQ(info->YFT[n - i], std::conj(info->YFT[i])) << i;
        // The unshifted transform is purely real and positive, so its real part can stand for its
        // magnitude in the next check.
        ASSERT_EQ(unshifted->YFT[i].imag(), 0.0) << i;
        ASSERT_NEAR(std::abs(info->YFT[i]), unshifted->YFT[i].real(), 1e-15) << i;
    }
    // The phase turns with L: the shift is not lost in the symmetry.
    EXPECT_GT(std::abs(info->YFT[5].imag()), 1e-3);
}

// The DISLOCATION weights are 1 and H2. The Popa weights on a cubic phase are h⁴ + k⁴ + l⁴ and
// h²k² + k²l² + l²h², not divided by (h² + k² + l²)²: 210 gives 16 + 1 = 17 and 4 · 1 = 4.
INSTANTIATE_TEST_SUITE_P(
    Dislocation, ShiftedTransform,
    ::testing::Values(ShiftCase{"DislocationWeightsOneAndH2", "DISLOCATION 1e-3 100 2.5 0.3 0.2", {1, 1, 1}, 1.0, 1.0 / 3.0},
                      ShiftCase{"PopaWeightsOnCubic111", "DISLOCATIONPOPA 1e-3 100 2.5 0.3 0.2", {1, 1, 1}, 3.0, 3.0},
                      ShiftCase{"PopaWeightsOnCubic210", "DISLOCATIONPOPA 1e-3 100 2.5 0.3 0.2", {2, 1, 0}, 17.0, 4.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DislocationTerm, PopaWeightsAreZeroWithoutAShift)
{
    const auto term = Make<DislocationPopa>("DISLOCATIONPOPA 1e-3 100 2.5 0.3 0.2\n");
    // The steps of Prepare are written out here because Prepare makes a fresh record, and this
    // test needs one with old values in it.
    reflection = Peak(30.0, Hkl{1, 1, 1}, 1.0, CubicD({1, 1, 1}));
    auto info = Record(*experiment.carrier, 30.0, Hkl{1, 1, 1});
    // NaN would survive a multiplication by zero, so only a plain assignment passes.
    info->HeightLeft = NaN;  // left by an earlier peak
    info->HeightRight = 2.0;
    const CarrierPhase cubic = Phase(MMinus3M);
    term->PreCalculeConv(*experiment.carrier, &cubic, &reflection, *info);
    EXPECT_EQ(info->HeightLeft, 0.0);
    EXPECT_EQ(info->HeightRight, 0.0);
    EXPECT_EQ(info->Asymmetry, 0.0);
    // Cubic: C = (E0 (h⁴ + k⁴ + l⁴) + 2 E1 (h²k² + k²l² + l²h²)) / (h² + k² + l²)².
    EXPECT_NEAR(info->EtaFT, (3.0 * 0.3 + 6.0 * 0.2) / 9.0, 1e-15);
}

// With l = 0 only the first contrast parameter counts: (h² + hk + k²)² = 9, so C = 9 · 0.4 ·
// (1/2)⁴ = 0.225.
TEST_F(DislocationTerm, PopaContrastOnAHexagonalPhaseScalesByDOverAToTheFourth)
{
    const auto term = Make<DislocationPopa>("DISLOCATIONPOPA 1e-3 100 2.5 0.4 0.1 0.2\n");
    const double a = 3.0;
    // Given by hand, because Phase fills in c = a and right angles whatever the Laue class.
    const double d = a / 2.0;  // 110 of a hexagonal cell
    const auto info = Prepare(*term, Phase(SixMmm, 0, a), Hkl{1, 1, 0}, d);
    ASSERT_TRUE(Errors().empty()) << std::get<3>(Errors().front());
    EXPECT_DOUBLE_EQ(info->EtaFT, 9.0 * 0.4 * std::pow(d / a, 4));
}

// ---- children ----

TEST_F(DislocationTerm, OneShiftChildAndNoSplit)
{
    const auto twice = Make<Dislocation>(
        "DISLOCATION 1e-3 100 2.5 0.3 0.2\n    DISLOCATIONSHIFT 0.1 0\n    DISLOCATIONSHIFT 0.2 0\n");
    ASSERT_NE(twice->get_DislocationShift(), nullptr);
    EXPECT_EQ(twice->get_DislocationShift()->ParametersValue, (std::vector<double>{0.1, 0.0}));
    // The second child is refused where it stands; the object base then
    // names the kind's child once more at the end of the block.
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), (ErrorRow{3, 1160, "DISLOCATIONSHIFT", ""}));

    // Both terms write to the same pools, so the count below would otherwise include the errors of
    // the first.
    pools->ErrorsClear();
    const auto split = Make<Dislocation>("DISLOCATION 1e-3 100 2.5 0.3 0.2\n    SPLIT 0.1\n");
    EXPECT_EQ(split->get_DislocationShift(), nullptr);
    EXPECT_EQ(split->get_Split(), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(std::get<0>(Errors()[0]), 2);
    EXPECT_EQ(std::get<2>(Errors()[0]), "SPLIT");
}

// Update must refill the existing child rather than replace it, so that a pointer taken earlier
// still shows the current values.
TEST_F(DislocationTerm, AReprocessedShiftChildStaysTheSameObject)
{
    const auto term = Make<Dislocation>("DISLOCATION 1e-3 100 2.5 0.3 0.2\n    DISLOCATIONSHIFT 0.1 0\n");
    const DislocationShift* first = term->get_DislocationShift();
    term->Update(ReadOne(*pools, "DISLOCATION 1e-3 100 2.5 0.3 0.2\n    DISLOCATIONSHIFT 0.3 0.1\n"));
    // Refreshes the cached ParametersValue after the new text, as Make does after the first one.
    term->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
    EXPECT_EQ(term->get_DislocationShift(), first);
    EXPECT_EQ(first->ParametersValue, (std::vector<double>{0.3, 0.1}));
    EXPECT_TRUE(Errors().empty());
}

// ---- checks ----

class DislocationChecks : public AnisotropicChecks {};

// The base compares the whole list, so a missing, extra or reordered error fails the case.
TEST_P(DislocationChecks, RecordTheirTexts) { ExpectRecorded(); }

const char* const Cubic = "The profile Dislocation only can be used for cubic structure.";
const char* const PopaShift = "The DislocationShift only can be used for cubic structure.";

INSTANTIATE_TEST_SUITE_P(
    Dislocation, DislocationChecks,
    ::testing::Values(
        CheckCase{"CubicErrorNamesTheWordAsWritten", "Dislocation 1e-3 100 2.5 0.3 0.2\n", Phase(SixMmm), Hkl{1, 0, 0}, {},
                  {{1, 2220, "Dislocation", Cubic}}},
        CheckCase{"ShiftOnNonCubicAlsoFindsNaNWeights",
                  "Dislocation 1e-3 100 2.5 0.3 0.2\n    DislocationShift 0.1 0.2\n", Phase(SixMmm), Hkl{1, 0, 0}, {},
                  {{1, 2220, "Dislocation", Cubic},
                   {2, 2220, "DislocationShift", "DislocationShift is NaN for Reflection (1 0 0) at 30"}}},
        CheckCase{"NegativeContrast", "DISLOCATION 1e-3 100 2.5 0 -0.9\n", Phase(MMinus3M), Hkl{1, 1, 1}, {},
                  {{1, 2210, "DISLOCATION", "Contrast factor can not be negative. Current -0.3 for peak 30"}}},
        CheckCase{"NegativeZeroContrastPasses", "DISLOCATION 1e-3 100 2.5 0 -0\n", Phase(MMinus3M), Hkl{1, 1, 1}, {}, {}},
        CheckCase{"PeakWithoutIndicesHasNoContrast", "DISLOCATION 1e-3 100 2.5 0.3 0.2\n", Phase(MMinus3M),
                  std::nullopt, {},
                  {{1, 2210, "DISLOCATION", "Contrast factor can not be negative. Current NaN for peak 30"}}},
        CheckCase{"PopaAxisCodeTheClassDoesNotKnow", "DISLOCATIONPOPA 1e-3 100 2.5 1 1 1 1 1 1 1 1 1\n",
                  Phase(TwoM, 10), Hkl{1, 1, 1}, {},
                  {{1, 2210, "DISLOCATIONPOPA", "Contrast factor can not be negative. Current NaN for peak 30"}}},
        CheckCase{"PopaTooFewForMMinus3M", "DISLOCATIONPOPA 1e-3 100 2.5 0.3\n", Phase(MMinus3M), Hkl{1, 1, 1}, {},
                  {{1, 1132, "DISLOCATIONPOPA",
                    "\"m-3m\" Laue group accepts 5 parameters: rho, re, burgers + 2 contrast factor parameters"}}},
        CheckCase{"PopaTooManyForMMinus3M", "DISLOCATIONPOPA 1e-3 100 2.5 0.3 0.2 0.1\n", Phase(MMinus3M),
                  Hkl{1, 1, 1}, {},
                  {{1, 1132, "DISLOCATIONPOPA",
                    "\"m-3m\" Laue group accepts 5 parameters: rho, re, burgers + 2 contrast factor parameters"}}},
        CheckCase{"PopaWithoutLaueClass", "DISLOCATIONPOPA 1e-3 100 2.5 0.3 0.2\n", Phase(NoLaue), Hkl{1, 1, 1}, {},
                  {{1, 1132, "DISLOCATIONPOPA",
                    "\"\" Laue group accepts 258 parameters: rho, re, burgers + 255 contrast factor parameters"}}},
        CheckCase{"PopaShiftOnNonCubic", "DislocationPopa 1e-3 100 2.5 0.4 0.1 0.2\n    DISLOCATIONSHIFT 0.1 0\n",
                  Phase(SixMmm), Hkl{1, 1, 0}, {},
                  {{1, 2220, "DislocationPopa", PopaShift},
                   {2, 2220, "DISLOCATIONSHIFT", "DislocationShift is NaN for Reflection (1 1 0) at 30"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ProfilesTest
