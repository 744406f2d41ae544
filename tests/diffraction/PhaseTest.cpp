// PHASE: its label and scale, its children kept between runs (the cell, the
// user reflections with their calculation objects, the profile terms that
// its carrier lists) and the children it refuses.
#include <gtest/gtest.h>

#include "crystal/Cell.h"
#include "crystal/IWyckoffServices.h"
#include "diffraction/Phase.h"
#include "foundation/Locator.h"
#include "profiles/GaussTerms.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using Dovrakel::Objects::Diffraction::Phase;
using Dovrakel::Objects::Diffraction::ReflectionXI;
using Dovrakel::Objects::Diffraction::ReflectionXIUser;
using ObjectsTest::ErrorRow;
using ObjectsTest::Errors;
using ObjectsTest::NewPools;
using ObjectsTest::ReadOne;

// Builds a Phase from a short script and, in most tests, feeds it further scripts through Update,
// as later runs would. The pools gather the errors of all readings in a test. They are a member of
// the fixture, so they outlive the phases, which are locals of the test bodies.
class PhaseTest : public ::testing::Test {
protected:
    PhaseTest()
    {
        auto& container = Plinthos::DependencyInjection::Locator::Container();
        // The container outlasts a single test while this constructor runs for each one, so the
        // service is registered only if it cannot be resolved yet.
        if (!container.Resolve<Dovrakel::Objects::Atoms::IWyckoffServices>())
            container.RegisterLazySingleton<Dovrakel::Objects::Atoms::IWyckoffServices,
                                            Dovrakel::Objects::Atoms::WyckoffServices>();
    }

    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Dovrakel::Math::CarrierToCalcule data;

    std::shared_ptr<Phase> Make(const std::string& text) { return std::make_shared<Phase>(ReadOne(*pools, text)); }
    // Gives n reflections at 20, 21, 22 and so on, one to a line. With n = 0 only the bare PHASE
    // line is left.
    static std::string Users(int n)
    {
        std::string text = "PHASE\n";
        for (int i = 0; i < n; ++i) text += "    REFLECTIONXI " + std::to_string(20 + i) + " 1\n";
        return text;
    }
};

// An empty label means that the script wrote none. An error row holds the line, the code, the name
// of the object or property, and the detail, in that order.
struct PhaseCase {
    const char* name;
    const char* text;
    std::optional<std::string> label;
    double scale;  // NaN: not looked at
    std::vector<ErrorRow> errors;
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class PhaseCases : public PhaseTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(PhaseCases, LabelScaleAndChildren)
{
    const PhaseCase& c = GetParam();
    const auto phase = Make(c.text);
    EXPECT_EQ(phase->get_Label(), c.label);
    // Called even where the value is not looked at, so that errors it may report are in the list
    // compared at the end.
    const double scale = phase->CalculeScale(&data);
    if (!std::isnan(c.scale)) {
        EXPECT_EQ(scale, c.scale);
    }
    EXPECT_EQ(Errors(*pools), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, PhaseCases,
    ::testing::Values(
        PhaseCase{"NoLabel", "PHASE\n", std::nullopt, 1.0, {}},
        PhaseCase{"Label", "PHASE \"x\"\n", "x", 1.0, {}},
        PhaseCase{"ScaleWritten", "PHASE\n    Scale 0.25\n", std::nullopt, 0.25, {}},
        PhaseCase{"ScaleZero", "PHASE\n    Scale 0\n", std::nullopt, NAN,
                  {{2, 2220, "Scale", "Decimal property Scale must be more than 0 (excluding): Current 0"}}},
        PhaseCase{"TwoCells", "PHASE\n    CELL \"P M -3 M\" 4\n    CELL \"P M -3 M\" 5\n", std::nullopt, 1.0,
                  {{3, 1160, "CELL", ""}}}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

TEST_F(PhaseTest, TheFirstCellIsKept)
{
    const auto phase = Make("PHASE\n    CELL \"P M -3 M\" 4\n    CELL \"P M -3 M\" 5\n");
    ASSERT_NE(phase->cell, nullptr);
    EXPECT_EQ(phase->cell->Line(), 2);
    const auto first = phase->cell;
    phase->Update(ReadOne(*pools, "PHASE\n    CELL \"P M -3 M\" 4.5\n"));
    EXPECT_EQ(phase->cell, first);  // the same cell, processed again
}

TEST_F(PhaseTest, AnUnknownChildIsRefused)
{
    // The phase is dropped at once, but its errors stay in the pools and can still be read.
    Make("PHASE\n    NONSENSE 1\n");
    const auto errors = Errors(*pools);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::get<0>(errors[0]), 2);
    EXPECT_EQ(std::get<2>(errors[0]), "NONSENSE");
}

TEST_F(PhaseTest, UserReflectionsAndTheirCalculationObjectsAreReusedByPosition)
{
    const auto phase = Make(Users(3));
    ASSERT_TRUE(phase->reflectionsXIUser);
    ASSERT_NE(phase->refUser, nullptr);
    ASSERT_EQ(phase->refUser->Count(), 3);
    // A copy of the list, because Update changes the phase's own list and the old entries are
    // needed for the comparison.
    const auto users = *phase->reflectionsXIUser;
    const auto reflections = phase->refUser->Snapshot();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(reflections[i]->get_ReflectionUser(), users[i]);

    // One reflection fewer: positions 0 and 1 keep both the user object and its calculation
    // object, and the third entry goes from both lists. The phase's list of children must shrink
    // with them, or it would still hold the dropped one.
    phase->Update(ReadOne(*pools, Users(2)));
    ASSERT_EQ(phase->reflectionsXIUser->size(), 2u);
    ASSERT_EQ(phase->refUser->Count(), 2);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*phase->reflectionsXIUser)[i], users[i]);
        EXPECT_EQ(phase->refUser->Get(static_cast<int>(i)), reflections[i]);
    }
    ASSERT_EQ(phase->ChildrenList.at(1)->size(), 2u);

    // With no user reflections left, the lists are gone altogether rather than present and empty,
    // so callers have to test for them first.
    phase->Update(ReadOne(*pools, "PHASE\n    Scale 2\n"));
    EXPECT_FALSE(phase->reflectionsXIUser);
    EXPECT_EQ(phase->refUser, nullptr);
    EXPECT_TRUE(Errors(*pools).empty());
}

TEST_F(PhaseTest, TermsAddedInALaterRunReachTheCarrier)
{
    const auto phase = Make("PHASE\n");
    EXPECT_TRUE(!phase->carrierPhase->Profiles || phase->carrierPhase->Profiles->empty());
    phase->Update(ReadOne(*pools, "PHASE\n    GAUSS 0.1\n"));
    ASSERT_TRUE(phase->carrierPhase->Profiles);
    ASSERT_EQ(phase->carrierPhase->Profiles->size(), 1u);
    // A reference into the carrier's list, valid only until the next Update, which removes the
    // term.
    const auto& term = phase->carrierPhase->Profiles->front();
    EXPECT_NE(dynamic_cast<Dovrakel::Objects::Profiles::Gauss*>(term.get()), nullptr);
    EXPECT_EQ(term->Origin, Dovrakel::Objects::Profiles::ProfileBase::OriginPhase);
    phase->Update(ReadOne(*pools, "PHASE\n"));
    EXPECT_TRUE(!phase->carrierPhase->Profiles || phase->carrierPhase->Profiles->empty());
    EXPECT_TRUE(Errors(*pools).empty());
}

TEST_F(PhaseTest, OrientationModelsAreReusedOrReplacedByPosition)
{
    const auto phase = Make("PHASE\n    MARCHDOLLASE [0 0 1] 0.9 1\n    MARCHDOLLASE [1 0 0] 1.1 1\n");
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(pools->ErrorsRead().empty()) << pools->ErrorsRead().front().Detail;
    ASSERT_TRUE(phase->preferredOrientations && phase->preferredOrientations->size() == 2u);
    // Holding the old model keeps it alive, so a new object cannot take its address and pass the
    // comparison below by chance.
    const auto second = (*phase->preferredOrientations)[1];
    // Position 0 changes its kind and gets a new object. Position 1 stays a MARCHDOLLASE, so the
    // same object takes the new value 1.2.
    phase->Update(ReadOne(*pools, "PHASE\n    ELLIPSOIDAL [0 0 1] 0.9 1\n    MARCHDOLLASE [1 0 0] 1.2 1\n"));
    ASSERT_TRUE(pools->ErrorsRead().empty()) << pools->ErrorsRead().front().Detail;
    ASSERT_EQ(phase->preferredOrientations->size(), 2u);
    EXPECT_NE(dynamic_cast<Dovrakel::Objects::Diffraction::Ellipsoidal*>((*phase->preferredOrientations)[0].get()), nullptr);
    EXPECT_EQ((*phase->preferredOrientations)[1], second);
    phase->Update(ReadOne(*pools, "PHASE\n"));
    EXPECT_TRUE(!phase->preferredOrientations || phase->preferredOrientations->empty());
}

// Misusing these two entry points throws std::logic_error, unlike mistakes in a script, which go
// into the pools as error rows.
TEST_F(PhaseTest, TheGenericCalculationIsAProgrammingFault)
{
    const auto phase = Make("PHASE\n");
    EXPECT_THROW(phase->PreCalcule(&data, nullptr), std::logic_error);
    EXPECT_THROW(phase->CalculeYc(), std::logic_error);
}

}  // namespace
