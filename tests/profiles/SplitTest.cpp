// SPLIT: its forms and angular laws, its zero test, the check of the
// asymmetry and the per-peak values of a reflection-dependent asymmetry.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {
namespace {

// Holds the pools that the bells refer to by raw pointer, so it must outlive them. GoogleTest
// builds a new fixture for each test, so the error list starts out empty.
class SplitFixture : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;

    std::shared_ptr<Bell> Make(const std::string& splitBlock)
    {
        auto bell = std::make_shared<Bell>();
        bell->IsErrorParameters = false;
        bell->InitializeProperties(pools.get());
        bell->Process(ReadOne(*pools, "Bell 0.1\n" + splitBlock));
        bell->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
        return bell;
    }
    // The asymmetry that the term's preparation writes for a peak.
    double AsymmetryAt(const Bell& bell, double twoTheta, std::optional<std::array<std::int32_t, 3>> hkl = {})
    {
        // The record and the reflection must describe the same peak, so both take the same angle
        // and hkl.
        auto info = Record(*experiment.carrier, twoTheta, hkl);
        const CarrierReflection reflection = Peak(twoTheta, hkl);
        bell.PreCalculeConv(*experiment.carrier, nullptr, &reflection, *info);
        return info->Asymmetry;
    }
};

struct LawCase {
    const char* name;
    const char* block;
    double twoTheta;
    double expected;
    const char* error;  // the detail of error 2220, or empty
};

void PrintTo(const LawCase& c, std::ostream* os) { *os << c.name; }

class SplitLaws : public SplitFixture, public ::testing::WithParamInterface<LawCase> {};

TEST_P(SplitLaws, AsymmetryAtTheAngle)
{
    const LawCase& c = GetParam();
    const auto bell = Make(c.block);
    const double a = AsymmetryAt(*bell, c.twoTheta);
    // The absolute part keeps the tolerance above zero for the cases that expect exactly 0.
    EXPECT_NEAR(a, c.expected, 1e-15 * std::fabs(c.expected) + 1e-15);
    const std::vector<Dovrakel::Error> errors = pools->ErrorsRead();
    if (*c.error == '\0') {
        EXPECT_TRUE(errors.empty()) << errors.front().Detail;
    } else {
        // Stops here on a wrong count, so that errors[0] is not read from an empty list.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Code, 2220);
        EXPECT_EQ(errors[0].Line, 2);
        EXPECT_EQ(errors[0].Detail, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, SplitLaws,
    ::testing::Values(
        LawCase{"ConstantEverywhere", "    SPLIT 0.1\n", 75.0, 0.1, ""},
        LawCase{"UpToLimitKeepsItAtTheLimit", "    SPLIT 0.1 30\n", 30.0, 0.1, ""},
        LawCase{"UpToLimitZeroAbove", "    SPLIT 0.1 30\n", 30.000001, 0.0, ""},
        LawCase{"SinLikePasses", "    SPLIT 0 0.5 0\n", 120.0, 0.5773502691896258, ""},
        LawCase{"SinLikeOutOfRange", "    SPLIT 0 0.5 0\n", 20.0, 0.5 / std::sin(10.0 * 0.017453292519943295),
                "Split must be between -1 and +1 (excluding): Current 2.879 for Peak at 20"},
        LawCase{"QuadraticLikeAtItsCentre", "    SPLIT 0.2 0.001 0\n        AngularDependency QuadraticLike\n",
                90.0, 0.2, ""},
        LawCase{"QuadraticLikeAway", "    SPLIT 0.2 0.001 -10\n        AngularDependency QuadraticLike\n", 90.0,
                0.2 + 0.001 * 100.0, ""},
        LawCase{"FPALike", "    SPLIT 0.1 0.2 0.01\n        AngularDependency FPALike\n", 40.0,
                0.1 / std::sin(40.0 * 0.017453292519943295) + 0.2 * std::sqrt(std::tan(20.0 * 0.017453292519943295)) +
                    0.01 * std::tan(40.0 * 0.017453292519943295),
                ""},
        LawCase{"LawUpToLimitZeroAbove", "    SPLIT 0.1 0 0 50\n", 60.0, 0.0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitFixture, ZeroTestAndTheSymmetryOfTheTerm)
{
    const std::pair<const char*, bool> cases[] = {
        {"    SPLIT 0\n", true},
        {"    SPLIT 0 0 0\n", true},
        {"    SPLIT 0.1\n", false},
        {"    SPLIT (0.1*hkl[0])\n", false},  // needs the peak: not known to be zero
    };
    for (const auto& [block, zero] : cases) {
        SCOPED_TRACE(block);
        const auto bell = Make(block);
        ASSERT_NE(bell->get_Split(), nullptr);
        EXPECT_EQ(bell->get_Split()->get_IsZero(), zero);
        EXPECT_EQ(bell->get_IsSymmetric(), zero);
    }
    // A bell without any SPLIT counts as symmetric too.
    EXPECT_TRUE(Make("")->get_IsSymmetric());
}

TEST_F(SplitFixture, AnAngularLawNeedsThreeOrFourParameters)
{
    // The bell itself is dropped; its error stays in the pools. It carries the line of SPLIT, not
    // that of AngularDependency.
    Make("    SPLIT 0.1\n        AngularDependency FPALike\n");
    const std::vector<Dovrakel::Error> errors = pools->ErrorsRead();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 1144);
    EXPECT_EQ(errors[0].Line, 2);
    EXPECT_EQ(errors[0].Detail,
              "The AngularDependency property can only be assigned when there are three or four object parameters");
}

TEST_F(SplitFixture, AReflectionDependentAsymmetryIsEvaluatedForEachReflection)
{
    // One bell serves both peaks, so a value kept from the first peak would show in the second: h
    // = 1 gives 0.1, h = 3 gives 0.3.
    const auto bell = Make("    SPLIT (0.1*hkl[0])\n");
    EXPECT_DOUBLE_EQ(AsymmetryAt(*bell, 30.0, std::array{1, 0, 0}), 0.1);
    EXPECT_DOUBLE_EQ(AsymmetryAt(*bell, 30.0, std::array{3, 0, 0}), 0.3);
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

}  // namespace
}  // namespace ProfilesTest
