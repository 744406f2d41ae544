#include "shell/DovrakelExecutionContext.h"

#include "shell/PathParts.h"

namespace Dovrakel::Execution {

std::string DovrakelExecutionContext::ResolveOutputPath(const std::string& suffix) const
{
    if (IsBlank(WorkFolder) || IsBlank(FileName))
        return {};
    return JoinPath(WorkFolder, FileName + suffix);
}

} // namespace Dovrakel::Execution
