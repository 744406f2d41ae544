/*
 * Maps operating system families and Windows version numbers to enum values, and those values to
 * readable names. The functions keep no state and do not call one another; a caller passes the
 * family and version it has obtained to SystemVersionToString, which takes the Windows part of the
 * name from VersionText.
 */
#include "foundation/SystemUtility.h"

namespace Plinthos {

namespace {

std::string VersionText(WindowsVersion version)
{
    switch (version) {
    case WindowsVersion::Unknown: return "Unknown";
    case WindowsVersion::Windows95: return "95";
    case WindowsVersion::Windows98: return "98";
    case WindowsVersion::Windows98SE: return "98SE";
    case WindowsVersion::WindowsMe: return "Me";
    case WindowsVersion::WindowsNT351: return "NT 3.51";
    case WindowsVersion::WindowsNT40: return "NT 4.0";
    case WindowsVersion::Windows2000: return "2000";
    case WindowsVersion::WindowsXP: return "XP";
    case WindowsVersion::WindowsVista: return "Vista";
    case WindowsVersion::Windows7: return "7";
    case WindowsVersion::Windows8: return "8";
    case WindowsVersion::Windows81: return "8.1";
    case WindowsVersion::Windows10: return "10";
    case WindowsVersion::Windows11: return "11";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return {};
}

} // namespace

// The family is fixed when the program is compiled, by the target platform's macros; nothing is
// asked at run time.
OperatingSystemFamily SystemUtility::OSCheck()
{
#if defined(_WIN32)
    return OperatingSystemFamily::Windows;
#elif defined(__linux__)
    return OperatingSystemFamily::Linux;
#elif defined(__APPLE__)
    return OperatingSystemFamily::MacOS;
#else
    return OperatingSystemFamily::Unknown;
#endif
}

WindowsVersion SystemUtility::WindowsVersionCheck()
{
    // Only a Windows build could ask the system for its version numbers.
    return WindowsVersion::Unknown;
}

WindowsVersion SystemUtility::WindowsVersionFromNumbers(WindowsPlatform platform, int major, int minor, int build)
{
    // In this family the minor number alone decides; major and build are not looked at.
    if (platform == WindowsPlatform::Win9x) {
        switch (minor) {
        case 0: return WindowsVersion::Windows95;
        case 10: return WindowsVersion::Windows98;
        case 90: return WindowsVersion::WindowsMe;
        default: return WindowsVersion::Unknown;
        }
    }
    if (platform != WindowsPlatform::WinNT)
        return WindowsVersion::Unknown;
    switch (major) {
    case 3: return WindowsVersion::WindowsNT351;
    case 4: return WindowsVersion::WindowsNT40;
    // Both 5.1 and 5.2 give WindowsXP, as does any other non-zero minor number.
    case 5: return minor == 0 ? WindowsVersion::Windows2000 : WindowsVersion::WindowsXP;
    case 6:
        switch (minor) {
        case 0: return WindowsVersion::WindowsVista;
        case 1: return WindowsVersion::Windows7;
        case 2: return WindowsVersion::Windows8;
        // Reached by 6.3 and by any other minor number outside 0 to 2.
        default: return WindowsVersion::Windows81;
        }
    // Windows 11 still reports major version 10, so only the build tells them apart: 19045 gives
    // Windows10, 22000 gives Windows11.
    case 10: return build >= 22000 ? WindowsVersion::Windows11 : WindowsVersion::Windows10;
    default: return WindowsVersion::Unknown;
    }
}

std::optional<std::string> SystemUtility::SystemVersionToString(OperatingSystemFamily family, WindowsVersion version)
{
    switch (family) {
    case OperatingSystemFamily::Windows: {
        std::string text = "Windows " + VersionText(version);
        // An empty version text would leave "Windows " with a trailing blank; the loop cuts it to
        // "Windows". WindowsVersion::Unknown is not empty and gives "Windows Unknown".
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    case OperatingSystemFamily::Linux: return "Linux";
    case OperatingSystemFamily::MacOS: return "macOS";
    default: return std::nullopt;
    }
}

} // namespace Plinthos
