// REFLECTIONXI and PEAKXI: the word that makes a PEAKXI, the limits and
// dependences of the two parameters and of Multiplicity, and the profile
// terms kept between runs.
#include <gtest/gtest.h>

#include "diffraction/ReflectionXIUser.h"
#include "language/CarrierReflection.h"
#include "language/CarrierToCalcule.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using Dovrakel::Objects::ObjectBase;
using Dovrakel::Objects::Diffraction::ReflectionXIUser;
using ObjectsTest::Errors;
using ObjectsTest::NewPools;
using ObjectsTest::ReadOne;

struct UserCase {
    const char* name;
    const char* text;
    bool peakXI;
    int code;  // the error recorded; 0 for none
};

void PrintTo(const UserCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest builds a new fixture for every case, so each starts with its own pools and no error
// of one case is counted in another.
class UserReflections : public ::testing::TestWithParam<UserCase> {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Dovrakel::Math::CarrierToCalcule data;
    Dovrakel::Math::CarrierReflection reflection;
};

TEST_P(UserReflections, AreCheckedByTheirTables)
{
    const UserCase& c = GetParam();
    const auto user = ObjectBase::Create<ReflectionXIUser>(ReadOne(*pools, c.text), true);
    reflection.XPeak = 30;
    reflection.DReflection = 2.97;
    // Skipped once reading has recorded an error, so a block refused there is not calculated and
    // the count below holds that refusal alone. Errors are read again afterwards because
    // PreCalcule may record one too.
    if (Errors(*pools).empty()) user->PreCalcule(&data, &reflection);
    EXPECT_EQ(user->isPeakXI, c.peakXI);
    const auto errors = Errors(*pools);
    if (c.code == 0) {
        EXPECT_TRUE(errors.empty());
    } else {
        // The assertion ends the test here when the list is empty, before errors[0] is read.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(std::get<1>(errors[0]), c.code);
    }
}

// The rows pin the edges of the limits: a position of 0 and one of 180 are both refused, so the
// ends are excluded; Multiplicity takes 1 but not 0. The word PEAKXI counts in any mix of upper
// and lower case.
INSTANTIATE_TEST_SUITE_P(
    Blocks, UserReflections,
    ::testing::Values(UserCase{"Reflection", "REFLECTIONXI 30 100\n", false, 0},
                      UserCase{"PeakLower", "peakxi 30 100\n", true, 0},
                      UserCase{"PeakMixed", "PeakXI 30 100\n", true, 0},
                      UserCase{"X0At180", "REFLECTIONXI 180 100\n", false, 2220},
                      UserCase{"X0AtZero", "REFLECTIONXI 0 100\n", false, 2220},
                      UserCase{"IntenZero", "REFLECTIONXI 30 0\n", false, 2220},
                      UserCase{"MultiplicityOne", "REFLECTIONXI 30 1\n    Multiplicity 1\n", false, 0},
                      UserCase{"MultiplicityZero", "REFLECTIONXI 30 1\n    Multiplicity 0\n", false, 2220},
                      UserCase{"IntenOfXPeak", "REFLECTIONXI 30 XPEAK\n", false, 0},
                      UserCase{"IntenOfDRef", "REFLECTIONXI 30 DREF\n", false, 0}),
    [](const ::testing::TestParamInfo<UserCase>& info) { return std::string(info.param.name); });

// Values the intensity factor may not follow are refused.
TEST(UserReflectionDependences, IntenOfFWHMOrXIsRefused)
{
    // Creation alone must record the error, as PreCalcule is not called here.
    for (const char* text : {"REFLECTIONXI 30 FWHM\n", "REFLECTIONXI 30 X\n"}) {
        SCOPED_TRACE(text);
        const auto pools = NewPools();
        ObjectBase::Create<ReflectionXIUser>(ReadOne(*pools, text), true);
        EXPECT_FALSE(Errors(*pools).empty());
    }
}

// The same object is read twice, first with two profile terms, then with GAUSS only and a new
// value. The term kept must equal the one held before Update, and both profiles and the child list
// must shrink from two to one.
TEST(UserReflectionTerms, ARunWithOneTermFewerDropsIt)
{
    const auto pools = NewPools();
    const auto user =
        ObjectBase::Create<ReflectionXIUser>(ReadOne(*pools, "REFLECTIONXI 30 1\n    GAUSS 0.1\n    LORENTZ 0.05\n"), true);
    ASSERT_TRUE(user->profiles);
    ASSERT_EQ(user->profiles->size(), 2u);
    const auto gauss = user->profiles->front();
    user->Update(ReadOne(*pools, "REFLECTIONXI 30 1\n    GAUSS 0.2\n"));
    ASSERT_EQ(user->profiles->size(), 1u);
    EXPECT_EQ(user->profiles->front(), gauss);
    ASSERT_TRUE(user->ChildrenList.at(0));
    EXPECT_EQ(user->ChildrenList.at(0)->size(), 1u);
    EXPECT_TRUE(Errors(*pools).empty());
    // Even with no error recorded, calling CalculeYc on this object must throw.
    EXPECT_THROW(user->CalculeYc(), std::logic_error);
}

}  // namespace
