/*
 * Marks a running command with a file in the program folder and checks whether an updater is at
 * work there. Create sets created_ only once the opened descriptor proves to be a regular file,
 * and Delete acts only while created_ is set, so both must be called on the same object.
 * UpdatingProcess leaves created_ alone and clears staging leftovers only after the updater query
 * has named no process.
 */
#include "shell/DovrakelRunningFlag.h"

#include "foundation/Blanks.h"
#include "foundation/PathParts.h"
#include "update/AutoUpdater.h"
#include "update/Services.h"
#include "update/UpdaterTool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

VuskResult DovrakelRunningFlag::Create(DovrakelExecutionContext& context)
{
    try {
        if (Plinthos::IsBlank(context.DovrakelFolder))
            return VuskResult(false, "Dovrakel folder not resolved");
        const std::string path = Plinthos::JoinPath(context.DovrakelFolder, "running");
        // O_NOFOLLOW makes a link in the last path component fail with ELOOP, and O_NONBLOCK makes
        // a FIFO without a reader fail with ENXIO instead of blocking. Without O_EXCL an existing
        // plain file is accepted too and counts as created.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Copied at once, because building the messages may change errno.
            const int error = errno;
            if (error == ELOOP)
                return VuskResult(false, "Refusing to run: " + path + " is a symbolic link");
            if (error == ENXIO || error == EISDIR)
                return VuskResult(false, "Refusing to run: " + path + " is not a regular file");
            return VuskResult(true, "Could not create " + path + " (" + std::strerror(error) + "); running without it");
        }
        struct stat info {};
        // A FIFO that has a reader opens without error, so the type is also checked, on the
        // descriptor rather than again by path.
        const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        ::close(fd);
        if (!regular)
            return VuskResult(false, "Refusing to run: " + path + " is not a regular file");
        created_ = true;
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to create running flag");
    }
}

VuskResult DovrakelRunningFlag::Delete(DovrakelExecutionContext& context)
{
    try {
        if (!created_ || Plinthos::IsBlank(context.DovrakelFolder))
            return VuskResult(true);
        // Cleared before the removal, so a second call does nothing even when the removal failed.
        created_ = false;
        std::string path = Plinthos::JoinPath(context.DovrakelFolder, "running");
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to delete running flag");
    }
}

std::optional<int> DovrakelRunningFlag::UpdatingProcess(const DovrakelExecutionContext& context) const
{
    if (Plinthos::IsBlank(context.DovrakelFolder))
        return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(context.DovrakelFolder).lexically_normal();
    // A trailing slash leaves an empty file name: "/opt/app/" gives its parent "/opt/app", so
    // program never ends in that slash.
    const std::filesystem::path program = folder.has_filename() ? folder : folder.parent_path();
    if (std::optional<int> updater = AutoUpdaterHelp::UpdaterTool::UpdatingProcess(program.string(), true))
        return updater;
    // No update runs: an install that was killed is finished (its leftovers
    // beside the folders go; the folders themselves are always whole).
    AutoUpdaterModel::Services::RemoveStaleStaging(program);
    AutoUpdaterModel::Services::RemoveStaleStaging(program / AutoUpdaterHelp::AutoUpdater::FolderName);
    return std::nullopt;
}

} // namespace Dovrakel::Execution::Helpers
