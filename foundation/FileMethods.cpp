#include "foundation/FileMethods.h"

#include <memory>

namespace Plinthos {

const FileServices& FileMethods::Services()
{
    // The file service takes its directory service from the shared container
    // (new when there is none); the other four are new here.
    static const FileServices services(std::make_shared<FileServicesText>(),
                                       std::make_shared<FileServicesDirectory>(),
                                       std::make_shared<FileServicesCheck>(),
                                       std::make_shared<FileServicesName>(),
                                       std::make_shared<FileServicesFile>());
    return services;
}

std::future<std::optional<std::string>> FileMethods::ReadTXTAsync(const std::string& path)
{
    return Services().Text()->ReadTXTAsync(path);
}

} // namespace Plinthos
