// The profile keywords under a test parent: recognition, positions among the
// parent's children, reuse and replacement between processings, Origin.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "profiles/GaussTerms.h"
#include "profiles/LorentzTerms.h"
#include "profiles/VoigtTerms.h"
#include "tests/profiles/PipelineFixtures.h"

namespace ProfilesTest {
namespace {

// ProfilesTest::Gauss is the fixtures' Gaussian function.
using GaussTerm = Dovrakel::Objects::Profiles::Gauss;

class ProfileFactory : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    TestParent parent;

    std::vector<std::string> Classes() const
    {
        std::vector<std::string> names;
        for (const auto& term : *parent.profiles) names.push_back(typeid(*term).name());
        return names;
    }
    template <class... T>
    static std::vector<std::string> Expected()
    {
        return {typeid(T).name()...};
    }
};

TEST_F(ProfileFactory, KeywordsAreMatchedWholeInAnyCase)
{
    const auto refused = parent.Process(*pools, "gauss 0.1\nGauss 0.1\nGAUSS 0.1\nGAUSSW 0.1\nGAUS 0.1\n");
    EXPECT_EQ(refused, (std::vector<std::string>{"GAUSSW", "GAUS"}));
    EXPECT_EQ(Classes(), (Expected<GaussTerm, GaussTerm, GaussTerm>()));
    EXPECT_EQ(parent.count, 3);
}

TEST_F(ProfileFactory, ARefusedWordLeavesCountAndListAlone)
{
    Dovrakel::ObjectFields record = ObjectsTest::ReadOne(*pools, "CELL 5 5 5\n");
    std::shared_ptr<ProfileList> profiles;
    std::int32_t count = 4;
    EXPECT_FALSE(PPM::ProfileConstruct(record, profiles, count, 1));
    EXPECT_EQ(count, 4);
    ASSERT_NE(profiles, nullptr);
    EXPECT_TRUE(profiles->empty());
}

TEST_F(ProfileFactory, PositionsCountProfileChildrenOnly)
{
    EXPECT_EQ(parent.Process(*pools, "GAUSS 0.1\nCELL 5 5 5\nLORENTZ 0.05\n"), (std::vector<std::string>{"CELL"}));
    EXPECT_EQ(Classes(), (Expected<GaussTerm, Lorentz>()));
    EXPECT_EQ(parent.count, 2);
}

TEST_F(ProfileFactory, TermsAreKeptOrReplacedByPositionAndExactClass)
{
    const std::string script = "GAUSS 0.1\nGAUSS 0.2\nLORENTZ 0.05\n";
    parent.Process(*pools, script);
    const ProfileList first = *parent.profiles;

    parent.Process(*pools, script);
    EXPECT_EQ(*parent.profiles, first);

    // The second changes class: only it is replaced.
    parent.Process(*pools, "GAUSS 0.1\nLORENTZ 0.2\nLORENTZ 0.05\n");
    EXPECT_EQ(Classes(), (Expected<GaussTerm, Lorentz, Lorentz>()));
    EXPECT_EQ(parent.profiles->at(0), first[0]);
    EXPECT_NE(parent.profiles->at(1), first[1]);
    EXPECT_EQ(parent.profiles->at(2), first[2]);
    const ProfileList second = *parent.profiles;

    // The first is deleted: the others move up, each kept only where the class
    // at its new position is unchanged, and the list is trimmed.
    parent.Process(*pools, "LORENTZ 0.2\nLORENTZ 0.05\n");
    EXPECT_EQ(Classes(), (Expected<Lorentz, Lorentz>()));
    EXPECT_NE(parent.profiles->at(0), second[0]);
    EXPECT_EQ(parent.profiles->at(1), second[1]);
    // A kept term is processed with the record of its new position.
    parent.profiles->at(1)->PreCalcule(nullptr, nullptr);
    EXPECT_EQ(parent.profiles->at(1)->ParametersValue.at(0), 0.05);

    // A wavelength form is another class than its base form.
    parent.Process(*pools, "LORENTZWAVELENGTH 1.5406 0.0005\nLORENTZ 0.05\n");
    EXPECT_EQ(Classes(), (Expected<LorentzWavelength, Lorentz>()));
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

TEST_F(ProfileFactory, OriginIsTheParentsAndSurvivesAnUpdate)
{
    for (std::uint8_t origin : {0, 1, 2, 3}) {
        SCOPED_TRACE(int{origin});
        TestParent holder;
        holder.origin = origin;
        holder.Process(*pools, "VOIGT 0.05 0.05\n");
        EXPECT_EQ(holder.profiles->at(0)->Origin, origin);
        // An update by another parent kind leaves the stamp alone.
        holder.origin = 3 - origin;
        holder.Process(*pools, "VOIGT 0.05 0.06\n");
        EXPECT_EQ(holder.profiles->at(0)->Origin, origin);
    }
}

TEST_F(ProfileFactory, ATermWithWrongParametersIsStillCreatedAndStamped)
{
    parent.origin = 1;
    EXPECT_TRUE(parent.Process(*pools, "GAUSS 0.1 0.2 0.3\n").empty());
    ASSERT_EQ(parent.profiles->size(), 1u);
    EXPECT_EQ(typeid(*parent.profiles->at(0)), typeid(GaussTerm));
    EXPECT_EQ(parent.profiles->at(0)->Origin, 1);
    EXPECT_FALSE(pools->ErrorsRead().empty());
}

}  // namespace
}  // namespace ProfilesTest
