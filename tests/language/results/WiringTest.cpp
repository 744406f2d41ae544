// Report writer wiring: the container registrations, the fixed writer graph,
// and how a writer takes its collaborators.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"
#include "interpreter/ResultsTextBootstrappers.h"
#include "interpreter/text/ResultsServices.h"
#include "interpreter/text/ResultsTextBase.h"
#include "interpreter/text/ResultsTextCreator.h"

namespace {

using namespace Dovrakel::Results;
using namespace Dovrakel::Results::Text;
using Plinthos::DependencyInjection::Locator;

TEST(Wiring, ContainerWritersTakeTheirCollaboratorsFromTheContainer)
{
    Dovrakel::ResultsTextBootstrappers registrations;
    auto& container = Locator::Container();
    const auto writer = container.Resolve<IResultsText<ResultsObjectsGeneral>>();
    ASSERT_NE(writer, nullptr);
    const auto* general = dynamic_cast<const ResultsObjectsGeneralText*>(writer.get());
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->NumberServices(), container.Resolve<Plinthos::Numbers::INumberServices>());
    EXPECT_EQ(container.Resolve<IResultsText<ResultsObjectsGeneral>>(), writer);  // one lazy instance
    EXPECT_NE(container.Resolve<IResultsServices>(), nullptr);

    // The fixed graph is built once, over number services of its own.
    const auto& fixed = ResultsTextCreator::ResultsObjectsGeneralText();
    EXPECT_EQ(ResultsTextCreator::ResultsObjectsGeneralText(), fixed);
    EXPECT_NE(fixed.get(), general);
    EXPECT_EQ(fixed->NumberServices(), ResultsTextCreator::NumberServices());
    EXPECT_NE(fixed->NumberServices(), general->NumberServices());
}

TEST(Wiring, TheReportIsWrittenByOneFixedGraphAndTheContainerHoldsAnother)
{
    // Every export of the process uses the same writers, over one general
    // writer and one function writer.
    const std::shared_ptr<ResultsMainText>& main = ResultsTextCreator::ResultsMainText();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ResultsTextCreator::ResultsMainText(), main);
    EXPECT_EQ(main->DataWriter()->GeneralWriter(), ResultsTextCreator::ResultsObjectsGeneralText());
    EXPECT_EQ(main->ExperimentalWriter()->GeneralWriter(), ResultsTextCreator::ResultsObjectsGeneralText());
    EXPECT_EQ(main->ExperimentalWriter()->FunctionWriter(), main->DataWriter()->FunctionWriter());
    EXPECT_NE(main->ExperimentalWriter()->PhaseWriter(), nullptr);

    // The start-up registrations hold a main writer of their own, built from the container's writers.
    auto& container = Locator::Container();
    if (!container.Resolve<IResultsText<ResultsMain>>()) Dovrakel::ResultsTextBootstrappers registrations;
    const auto registered = std::dynamic_pointer_cast<ResultsMainText>(container.Resolve<IResultsText<ResultsMain>>());
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(registered, main);
    EXPECT_EQ(std::static_pointer_cast<IResultsText<ResultsObjectsGeneral>>(registered->DataWriter()->GeneralWriter()),
              container.Resolve<IResultsText<ResultsObjectsGeneral>>());
    EXPECT_EQ(std::static_pointer_cast<IResultsText<ResultsData>>(registered->DataWriter()),
              container.Resolve<IResultsText<ResultsData>>());
}

// A writer class derived from the general writer, and a service nobody registers.
class DerivedGeneralText : public ResultsObjectsGeneralText {
public:
    using ResultsObjectsGeneralText::ResultsObjectsGeneralText;
};
class UnregisteredService {
public:
    virtual ~UnregisteredService() = default;
};

TEST(Wiring, CollaboratorsMustBeGivenOrRegisteredAndOfTheirClass)
{
    const auto numbers = std::make_shared<Plinthos::Numbers::NumberServices>();
    std::shared_ptr<IResultsText<ResultsObjectsGeneral>> derived = std::make_shared<DerivedGeneralText>(numbers);

    try {
        ResultsTextBase::ResolveAs<ResultsObjectsGeneralText>(derived, "resultsObjectsGeneralText");
        ADD_FAILURE() << "no error";
    } catch (const InvalidCastException& e) {
        EXPECT_EQ(e.ParamName(), "resultsObjectsGeneralText");
    }
    // The data writer's dependency may be of a derived class.
    EXPECT_EQ(ResultsTextBase::ResolveAs<ResultsObjectsGeneralText>(derived, "resultsDataText", true).get(),
              derived.get());

    try {
        ResultsTextBase::Resolve<UnregisteredService>(nullptr, "unregistered");
        ADD_FAILURE() << "no error";
    } catch (const Plinthos::DependencyInjection::ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "unregistered");
    }
}

}  // namespace
