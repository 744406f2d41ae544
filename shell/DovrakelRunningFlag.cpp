#include "shell/DovrakelRunningFlag.h"

#include "foundation/PathParts.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

VuskResult DovrakelRunningFlag::Create(DovrakelExecutionContext& context)
{
    try {
        if (Plinthos::IsBlank(context.DovrakelFolder))
            return VuskResult(false, "Dovrakel folder not resolved");
        std::string path = Plinthos::JoinPath(context.DovrakelFolder, "running");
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
        if (Plinthos::IsBlank(context.DovrakelFolder))
            return VuskResult(true);
        std::string path = Plinthos::JoinPath(context.DovrakelFolder, "running");
        if (std::filesystem::exists(path))
            std::filesystem::remove(path);
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to delete running flag");
    }
}

bool DovrakelRunningFlag::IsUpdating(const DovrakelExecutionContext& context) const
{
    if (Plinthos::IsBlank(context.DovrakelFolder))
        return false;
    const std::string path = Plinthos::JoinPath(context.DovrakelFolder, "updating");
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    // The updater writes its process id into the flag. When that process is
    // gone the update ended without removing it (a crash): the flag is stale,
    // and honouring it would silence the program for good. A flag without a
    // readable id is honoured.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    int id = 0;
    auto [stop, failed] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || failed != std::errc() || stop != text.data() + text.size() || id <= 0)
        return true;
    if (::kill(id, 0) == 0 || errno == EPERM)
        return true;
    std::filesystem::remove(path, error);
    return false;
}

} // namespace Dovrakel::Execution::Helpers
