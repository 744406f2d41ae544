/*
 * Fills the shared service container at start-up. The constructor runs ServiceLocator first and
 * then constructs the report writers' bootstrapper. ServiceLocator is static, so the services can
 * also be registered without the report writers.
 */
#include "shell/InterpretBootstrapper.h"

#include "crystal/AtomServices.h"
#include "crystal/IWyckoffServices.h"
#include "foundation/FileBootstrappers.h"
#include "foundation/Locator.h"
#include "foundation/NumberServices.h"
#include "language/DovrakelTextServices.h"
#include "language/ProcessTextServices.h"
#include "interpreter/ResultsTextBootstrappers.h"

namespace Dovrakel {

InterpretBootstrapper::InterpretBootstrapper()
{
    ServiceLocator();
    // The object is made for its constructor alone; nothing is called on it afterwards.
    ResultsTextBootstrappers reportWriters;
}

void InterpretBootstrapper::ServiceLocator()
{
    using namespace Objects::Atoms;
    Plinthos::DependencyInjection::IContainer& container = Plinthos::DependencyInjection::Locator::Container();
    // Given as a pair of types without an instance, unlike the services below, which are built
    // here and handed over.
    container.RegisterLazySingleton<IWyckoffServices, WyckoffServices>();
    Plinthos::FileBootstrappers fileServices;
    container.RegisterSingleton<IAtomServices>(std::make_shared<AtomServices>());
    container.RegisterSingleton<ProcessCodeBasic::IProcessTextServices>(
        std::make_shared<ProcessCodeBasic::ProcessTextServices>());
    container.RegisterSingleton<Objects::IDovrakelTextServices>(std::make_shared<Objects::DovrakelTextServices>());
    container.RegisterSingleton<Plinthos::Numbers::INumberServices>(
        std::make_shared<Plinthos::Numbers::NumberServices>());
}

} // namespace Dovrakel
