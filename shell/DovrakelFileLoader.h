#pragma once
// Checks a script path and loads the script text into the context.

#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"

#include <string>

namespace Dovrakel::Execution::Helpers {

class DovrakelFileLoader
{
public:
    // The file must exist and end in ".dvk" (any letter case); fills Text,
    // WorkFolder, FileName and FilePath.
    Plinthos::VuskResult ValidateFilePath(const std::string& path, DovrakelExecutionContext& context);
    // Reads FilePath again; a blank text is a failure.
    Plinthos::VuskResult LoadTextFromContext(DovrakelExecutionContext& context);
};

} // namespace Dovrakel::Execution::Helpers
