/*
 * Builds output paths from the folder and name that the file loader stored; callers must test for
 * an empty path before writing.
 */
#include "shell/DovrakelExecutionContext.h"

#include "foundation/Blanks.h"
#include "foundation/PathParts.h"

namespace Dovrakel::Execution {

std::string DovrakelExecutionContext::ResolveOutputPath(const std::string& suffix) const
{
    if (Plinthos::IsBlank(WorkFolder) || Plinthos::IsBlank(FileName))
        return {};
    return Plinthos::JoinPath(WorkFolder, FileName + suffix);
}

} // namespace Dovrakel::Execution
