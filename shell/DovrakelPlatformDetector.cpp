/*
 * Translates the operating system family found by the foundation library into the number kept in
 * the context; if the check throws, the number stays as it was.
 */
#include "shell/DovrakelPlatformDetector.h"

#include "foundation/SystemUtility.h"

namespace Dovrakel::Execution::Helpers {

Plinthos::VuskResult DovrakelPlatformDetector::Detect(DovrakelExecutionContext& context)
{
    try {
        switch (Plinthos::SystemUtility::OSCheck()) {
        case Plinthos::OperatingSystemFamily::Windows: context.Platform = 0; break;
        case Plinthos::OperatingSystemFamily::Linux: context.Platform = 1; break;
        case Plinthos::OperatingSystemFamily::MacOS: context.Platform = 2; break;
        // Assigned explicitly, so that a repeated detection cannot keep an earlier number.
        default: context.Platform = -1; break;
        }
        return Plinthos::VuskResult(true);
    } catch (...) {
        return Plinthos::VuskResult(false, std::current_exception(), "Failed to detect operating system");
    }
}

} // namespace Dovrakel::Execution::Helpers
