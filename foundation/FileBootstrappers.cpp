/*
 * Fills the shared container with file services built up front, in an order that lets later ones
 * use earlier ones.
 */
#include "foundation/FileBootstrappers.h"

#include "foundation/FileServices.h"
#include "foundation/FileServicesText.h"
#include "foundation/Locator.h"

#include <memory>

namespace Plinthos {

FileBootstrappers::FileBootstrappers()
{
    DependencyInjection::IContainer& container = DependencyInjection::Locator::Container();
    container.RegisterSingleton<IFileServicesText>(std::make_shared<FileServicesText>());
    container.RegisterSingleton<IFileServicesCheck>(std::make_shared<FileServicesCheck>());
    container.RegisterSingleton<IFileServicesName>(std::make_shared<FileServicesName>());
    // Kept in a variable because the file service below is built over this same instance.
    auto directory = std::make_shared<FileServicesDirectory>();
    container.RegisterSingleton<IFileServicesDirectory>(directory);
    container.RegisterSingleton<IFileServicesFile>(std::make_shared<FileServicesFile>(directory));
    // Comes last: given no arguments, the facade looks its five services up in the container.
    container.RegisterSingleton<IFileServices>(std::make_shared<FileServices>());
}

} // namespace Plinthos
