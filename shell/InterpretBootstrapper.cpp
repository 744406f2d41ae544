#include "shell/InterpretBootstrapper.h"

#include "crystal/IAtomServices.h"
#include "crystal/IWyckoffServices.h"
#include "foundation/Locator.h"
#include "interpreter/ResultsTextBootstrappers.h"

namespace Dovrakel {

InterpretBootstrapper::InterpretBootstrapper()
{
    ServiceLocator();
    ResultsTextBootstrappers reportWriters;
}

void InterpretBootstrapper::ServiceLocator()
{
    using namespace Objects::Atoms;
    Plinthos::DependencyInjection::IContainer& container = Plinthos::DependencyInjection::Locator::Container();
    container.RegisterLazySingleton<IWyckoffServices, WyckoffServices>();
    // Still to join here, in this order, as their subsystems land: the file
    // services (FileBootstrappers) before the atom services, then after them
    // the lexer, the script text services and the number services.
    container.RegisterSingleton<IAtomServices>(std::make_shared<AtomServices>());
}

} // namespace Dovrakel
