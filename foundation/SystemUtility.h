#pragma once
// Names the operating system the program runs on, for exception reports.

#include <cstdint>
#include <optional>
#include <string>

namespace Plinthos {

enum class OperatingSystemFamily : std::int8_t { Windows = 0, Linux = 1, MacOS = 2, Unknown = -1 };

enum class WindowsVersion : std::int8_t {
    Unknown = -1,
    Windows95 = 0,
    Windows98 = 1,
    Windows98SE = 2,
    WindowsMe = 3,
    WindowsNT351 = 4,
    WindowsNT40 = 5,
    Windows2000 = 6,
    WindowsXP = 7,
    WindowsVista = 8,
    Windows7 = 9,
    Windows8 = 10,
    Windows81 = 11,
    Windows10 = 12,
    Windows11 = 13,
};

// The two platform families of Windows versions.
enum class WindowsPlatform { Win9x, WinNT, Other };

class SystemUtility
{
public:
    SystemUtility() = delete;

    static OperatingSystemFamily OSCheck();
    // Unknown on every system but Windows.
    static WindowsVersion WindowsVersionCheck();
    // The version for a platform family and version numbers as Windows reports them.
    static WindowsVersion WindowsVersionFromNumbers(WindowsPlatform platform, int major, int minor, int build);
    // "Windows 10", "Linux", "macOS"; null for an unknown family.
    static std::optional<std::string> SystemVersionToString(OperatingSystemFamily family, WindowsVersion version);
};

} // namespace Plinthos
