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
    // Reads FilePath again; a blank text is a failure. Whatever the read
    // found, the stale temporaries of the script and of the files a run
    // writes beside it are removed (RemoveStaleTemporaries).
    Plinthos::VuskResult LoadTextFromContext(DovrakelExecutionContext& context);
    // Removes the temporary files that a killed run left beside the script
    // while it wrote the script, its backup, the errors file, the results
    // report or a chart, so that they go with the next run of the script
    // whether or not that run writes those files.
    static void RemoveStaleTemporaries(const DovrakelExecutionContext& context);
};

} // namespace Dovrakel::Execution::Helpers
