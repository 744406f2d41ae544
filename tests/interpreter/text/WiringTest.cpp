// The writers' collaborators: given ones must be the required writer class,
// missing ones come from the shared container; null records are errors
// naming the argument.
#include <gtest/gtest.h>

#include "foundation/Locator.h"
#include "interpreter/text/ResultsProfileText.h"
#include "tests/interpreter/text/ReportFixture.h"

namespace ReportTest {
namespace {

// A reflection writer that is not the report's one.
class OtherReflectionText : public IResultsText<ResultsReflection> {
public:
    std::string GetResultText(const ResultsReflection*) const override { return "other"; }
};

// Runs the callable and turns its outcome into a string the tests can compare: the parameter name
// carried by an InvalidCastException, or "no error" when the call returns. An exception of another
// type is not caught here and fails the calling test.
template <class F>
std::string CastErrorParameter(F construct)
{
    try {
        construct();
    } catch (const InvalidCastException& error) {
        return error.ParamName();
    }
    return "no error";
}

TEST(Wiring, CollaboratorsOfTheWrongWriterClassAreRefusedByParameterName)
{
    Writers w;
    // Just one of the four arguments has the wrong class, so the name in the exception must point
    // at that argument and not merely at the constructor.
    EXPECT_EQ(CastErrorParameter([&] {
                  ResultsPhaseText(w.numbers, w.general, std::make_shared<OtherReflectionText>(), w.atom);
              }),
              "resultsReflectionText");
    // The experiment writer is a data writer, which the main writer accepts
    // in that place; an experiment writer must be exactly one.
    EXPECT_NO_THROW(ResultsMainText(w.numbers, w.experimental, w.experimental, w.variable));
    // Adds nothing to its base and inherits its constructors, so the type itself is the one thing
    // that can cause a refusal.
    struct DerivedExperimental : ResultsExperimentalText {
        using ResultsExperimentalText::ResultsExperimentalText;
    };
    // A pointer to the derived class would pass a dynamic cast to ResultsExperimentalText. Its
    // refusal below therefore shows that the main writer compares the exact type in this place.
    auto derived = std::make_shared<DerivedExperimental>(w.numbers, w.general, w.phase, w.radiation, w.function);
    EXPECT_EQ(CastErrorParameter([&] { ResultsMainText(w.numbers, derived, w.data, w.variable); }),
              "resultsExperimentalText");
}

TEST(Wiring, NullRecordsAreArgumentErrors)
{
    Writers w;
    // The return type is spelled out because the two return statements yield different types, a
    // parameter name and a string literal, which a lambda could not deduce as one.
    const auto parameter = [](auto call) -> std::string {
        try {
            call();
        } catch (const Plinthos::DependencyInjection::ArgumentException& error) {
            return error.ParamName();
        }
        return "no error";
    };
    EXPECT_EQ(parameter([&] { w.main->GetResultText(nullptr); }), "iresults");
    // The cast gives the null pointer a record type, which selects the ResultsExperimental form of
    // GetResultText.
    EXPECT_EQ(parameter([&] { w.experimental->GetResultText(static_cast<const ResultsExperimental*>(nullptr)); }),
              "iresults");
    EXPECT_EQ(parameter([&] { w.phase->GetResultText(nullptr); }), "iresults");
    EXPECT_EQ(parameter([&] { w.reflection->GetResultText(nullptr); }), "iresults");
    EXPECT_EQ(parameter([&] { w.atom->GetAllPositionText(nullptr); }), "iresults");
    // The variable writer names its argument "results", unlike the "iresults" of the other writers
    // checked here.
    EXPECT_EQ(parameter([&] { w.variable->GetResultText(nullptr); }), "results");
}

TEST(Wiring, WritersMadeWithoutCollaboratorsTakeThemFromTheContainer)
{
    // The container is shared by the whole process, so registrations outlive this test. The check
    // below lets the test run again, or after another test that registered the writers, without
    // registering twice.
    auto& container = Plinthos::DependencyInjection::Locator::Container();
    // Before anything is registered a writer names its first missing collaborator.
    if (!container.Resolve<IResultsText<ResultsMain>>()) {
        // Has to run before the registrations that follow, since afterwards the default
        // constructor would find its collaborators. FAIL is reached only if construction succeeds.
        try {
            ResultsPhaseText phase;
            FAIL() << "a phase writer without collaborators was made";
        } catch (const Plinthos::DependencyInjection::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), "numberServices");
        }
        container.RegisterSingleton<Plinthos::Numbers::INumberServices>(
            std::make_shared<Plinthos::Numbers::NumberServices>());
        container.RegisterLazySingleton<IResultsText<ResultsObjectsGeneral>, ResultsObjectsGeneralText>();
        RegisterResultsReportWriters(container);
    }

    const auto main = std::dynamic_pointer_cast<ResultsMainText>(container.Resolve<IResultsText<ResultsMain>>());
    ASSERT_NE(main, nullptr);
    // Resolving twice must give the same object, which shows that the main writer is kept as a
    // singleton.
    EXPECT_EQ(main, std::dynamic_pointer_cast<ResultsMainText>(container.Resolve<IResultsText<ResultsMain>>()));
    // Casts up to the interface so that both sides have the same pointer type. The main writer
    // must hold the container's own experimental writer, not a second instance, and the next check
    // follows the chain on to the phase writer.
    EXPECT_EQ(std::static_pointer_cast<IResultsText<ResultsExperimental>>(main->ExperimentalWriter()),
              container.Resolve<IResultsText<ResultsExperimental>>());
    EXPECT_EQ(main->ExperimentalWriter()->PhaseWriter(),
              std::dynamic_pointer_cast<ResultsPhaseText>(container.Resolve<IResultsText<ResultsPhase>>()));

    // Sets a few fields and leaves the rest at their defaults, so the unset Rwp, Rexp and r² print
    // as NaN. The refined variable counts as both fitted and explicit, and 1 with uncertainty 0.1
    // prints as 1.0(1).
    ResultsMain record;
    record.WorkName = "w";
    record.Chi2 = 1;
    record.Variables.push_back(Variable("a", 1, 0.1, true, 1));
    EXPECT_EQ(main->GetResultText(&record),
              Lines({"Work name: w", "Chi²: 1.00000, Rwp: NaN, Rexp: NaN, r²: NaN", "Total Variables: 1 (1 fitted)",
                     "Explicites Variables: 1", "\ta (fitted) line 1: 1.0(1)", "Implicit Variables: 0",
                     "Total experimental points: 0"}));
    // A default profile record gives empty text, not an error. Resolving its writer also shows
    // that the registration covers profiles.
    ResultsProfile profile;
    EXPECT_EQ(container.Resolve<IResultsText<ResultsProfile>>()->GetResultText(&profile), "");
}

}  // namespace
}  // namespace ReportTest
