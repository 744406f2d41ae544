/*
 * Finds the user's data folder from the environment and builds folders below it one component at a
 * time, judging success by what is on disk afterwards.
 */
#include "update/LocalDataFolder.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace Plinthos {

std::optional<std::filesystem::path> LocalApplicationData()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::filesystem::path(data);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share";
    return std::nullopt;
}

bool MakePrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        // EEXIST is no failure, so for /home/u/x the parts / and /home pass as they stand.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info{};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeOwnPrivateFolder(const std::filesystem::path& folder)
{
    if (!MakePrivateFolder(folder))
        return false;
    struct stat info {};
    // lstat does not follow links, so a link to a folder, which passes the stat in
    // MakePrivateFolder, is refused.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace Plinthos
