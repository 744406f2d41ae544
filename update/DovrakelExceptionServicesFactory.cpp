#include "update/DovrakelExceptionServicesFactory.h"

#include "foundation/SystemUtility.h"

namespace Dovrakel::Update {

std::shared_ptr<IDovrakelExceptionServices> DovrakelExceptionServicesFactory::Create(
    Execution::DovrakelExecutionContext& context)
{
    using Plinthos::SystemUtility;
    Plinthos::OperatingSystemFamily family = SystemUtility::OSCheck();
    Plinthos::WindowsVersion version = SystemUtility::WindowsVersionCheck();
    context.OsVersionStr = SystemUtility::SystemVersionToString(family, version).value_or("");
    return std::make_shared<OfflineExceptionServices>();
}

} // namespace Dovrakel::Update
