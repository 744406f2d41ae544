/*
 * Registers the report text services in the shared container, as lazy singletons; constructing the
 * class is enough to do it, since the constructor only forwards to the static ServiceLocator.
 */
#include "interpreter/ResultsTextBootstrappers.h"

#include "foundation/Locator.h"
#include "foundation/NumberServices.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/ResultsMainText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"
#include "interpreter/text/ResultsServices.h"

namespace Dovrakel {

ResultsTextBootstrappers::ResultsTextBootstrappers()
{
    ServiceLocator();
}

void ResultsTextBootstrappers::ServiceLocator()
{
    using namespace Results;
    using namespace Results::Text;
    Plinthos::DependencyInjection::IContainer& container = Plinthos::DependencyInjection::Locator::Container();
    container.RegisterLazySingleton<IResultsServices, ResultsServices>();
    container.RegisterLazySingleton<Plinthos::Numbers::INumberServices, Plinthos::Numbers::NumberServices>();
    // Registered under the interface for this one record type, with a factory that makes the
    // writer without arguments; it runs when the service is first needed, not here.
    container.RegisterLazySingleton<IResultsText<ResultsObjectsGeneral>>(
        [] { return std::make_shared<ResultsObjectsGeneralText>(); });
    RegisterResultsReportWriters(container);
}

} // namespace Dovrakel
