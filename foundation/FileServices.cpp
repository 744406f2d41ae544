/*
 * Builds the file service and the facade so that no service they hold is null. Each one is settled
 * once, in the constructor, so a later registration does not reach objects that already exist.
 */
#include "foundation/FileServices.h"

#include "foundation/Locator.h"

#include <utility>

namespace Plinthos {

namespace {

// The service of interface S registered in the shared container, or nullptr
// when there is none.
template <class S>
std::shared_ptr<S> Registered()
{
    return DependencyInjection::Locator::Container().Resolve<S>();
}

// A default made here belongs to the requester alone; it is not registered, so the next request
// makes another.
template <class S, class Default>
std::shared_ptr<S> GivenOrRegisteredOrNew(std::shared_ptr<S> given)
{
    if (given)
        return given;
    if (std::shared_ptr<S> registered = Registered<S>())
        return registered;
    return std::make_shared<Default>();
}

} // namespace

FileServicesFile::FileServicesFile(std::shared_ptr<IFileServicesDirectory> directory)
    : directory_(GivenOrRegisteredOrNew<IFileServicesDirectory, FileServicesDirectory>(std::move(directory)))
{
}

// The directory given here is not passed on to the file service. With an empty container and no
// arguments, file_ makes its own directory service, distinct from directory_.
FileServices::FileServices(std::shared_ptr<IFileServicesText> text,
                           std::shared_ptr<IFileServicesDirectory> directory,
                           std::shared_ptr<IFileServicesCheck> check,
                           std::shared_ptr<IFileServicesName> name,
                           std::shared_ptr<IFileServicesFile> file)
    : text_(GivenOrRegisteredOrNew<IFileServicesText, FileServicesText>(std::move(text))),
      directory_(GivenOrRegisteredOrNew<IFileServicesDirectory, FileServicesDirectory>(std::move(directory))),
      check_(GivenOrRegisteredOrNew<IFileServicesCheck, FileServicesCheck>(std::move(check))),
      name_(GivenOrRegisteredOrNew<IFileServicesName, FileServicesName>(std::move(name))),
      file_(GivenOrRegisteredOrNew<IFileServicesFile, FileServicesFile>(std::move(file)))
{
}

} // namespace Plinthos
