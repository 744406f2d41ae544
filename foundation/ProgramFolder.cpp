/*
 * Finds the executable's folder through its /proc link and pads the built-in version text to four
 * parts.
 */
#include "foundation/ProgramFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Plinthos {

std::string ProgramFolder()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty())
        return {};
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string ProgramVersion()
{
    std::string version = DOVRAKEL_VERSION;
    for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots)
        version += ".0";
    return version;
}

} // namespace Plinthos
