#include "shell/DovrakelRunningFlag.h"

#include "shell/PathParts.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

VuskResult DovrakelRunningFlag::Create(DovrakelExecutionContext& context)
{
    try {
        if (IsBlank(context.DovrakelFolder))
            return VuskResult(false, "Dovrakel folder not resolved");
        std::string path = JoinPath(context.DovrakelFolder, "running");
        if (!std::filesystem::exists(path)) {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::system_error(errno, std::generic_category(), "Could not create " + path);
            ::close(fd);
        }
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to create running flag");
    }
}

VuskResult DovrakelRunningFlag::Delete(DovrakelExecutionContext& context)
{
    try {
        if (IsBlank(context.DovrakelFolder))
            return VuskResult(true);
        std::string path = JoinPath(context.DovrakelFolder, "running");
        if (std::filesystem::exists(path))
            std::filesystem::remove(path);
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to delete running flag");
    }
}

bool DovrakelRunningFlag::IsUpdating(const DovrakelExecutionContext& context) const
{
    if (IsBlank(context.DovrakelFolder))
        return false;
    std::error_code error;
    return std::filesystem::exists(JoinPath(context.DovrakelFolder, "updating"), error);
}

} // namespace Dovrakel::Execution::Helpers
