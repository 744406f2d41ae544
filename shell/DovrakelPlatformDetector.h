#pragma once
// Records the operating system in the context: 0 Windows, 1 Linux, 2 macOS, -1 other.

#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"

namespace Dovrakel::Execution::Helpers {

class DovrakelPlatformDetector
{
public:
    Plinthos::VuskResult Detect(DovrakelExecutionContext& context);
};

} // namespace Dovrakel::Execution::Helpers
