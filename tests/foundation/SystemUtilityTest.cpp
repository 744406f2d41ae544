/*
 * Checks how a Windows platform and its version numbers become a version value, and how that value
 * and a system family become display text. The first two tests pass all their inputs in, so they
 * do not depend on the host. The last one asks the running system and holds only on Linux.
 */
#include "foundation/SystemUtility.h"

#include <gtest/gtest.h>

namespace {

using namespace Plinthos;

// The platform has to be looked at before the numbers: 4.0 is Windows 95 on Win9x but Windows NT
// 4.0 on WinNT.
TEST(SystemUtility, WindowsVersionFromNumbers)
{
    struct Case
    {
        WindowsPlatform platform;
        int major, minor, build;
        WindowsVersion version;
        const char* text;
    };
    // Builds 21999 and 22000 sit on either side of the line between Windows 10 and 11, which share
    // 10.0. Numbers without a match, such as 4.20 or 7.0, give Unknown and not the nearest
    // version.
    const Case cases[] = {
        {WindowsPlatform::Win9x, 4, 0, 950, WindowsVersion::Windows95, "Windows 95"},
        {WindowsPlatform::Win9x, 4, 10, 1998, WindowsVersion::Windows98, "Windows 98"},
        {WindowsPlatform::Win9x, 4, 90, 3000, WindowsVersion::WindowsMe, "Windows Me"},
        {WindowsPlatform::Win9x, 4, 20, 0, WindowsVersion::Unknown, "Windows Unknown"},
        {WindowsPlatform::WinNT, 3, 51, 1057, WindowsVersion::WindowsNT351, "Windows NT 3.51"},
        {WindowsPlatform::WinNT, 4, 0, 1381, WindowsVersion::WindowsNT40, "Windows NT 4.0"},
        {WindowsPlatform::WinNT, 5, 0, 2195, WindowsVersion::Windows2000, "Windows 2000"},
        {WindowsPlatform::WinNT, 5, 1, 2600, WindowsVersion::WindowsXP, "Windows XP"},
        {WindowsPlatform::WinNT, 6, 0, 6000, WindowsVersion::WindowsVista, "Windows Vista"},
        {WindowsPlatform::WinNT, 6, 1, 7600, WindowsVersion::Windows7, "Windows 7"},
        {WindowsPlatform::WinNT, 6, 2, 9200, WindowsVersion::Windows8, "Windows 8"},
        {WindowsPlatform::WinNT, 6, 3, 9600, WindowsVersion::Windows81, "Windows 8.1"},
        {WindowsPlatform::WinNT, 10, 0, 21999, WindowsVersion::Windows10, "Windows 10"},
        {WindowsPlatform::WinNT, 10, 0, 22000, WindowsVersion::Windows11, "Windows 11"},
        {WindowsPlatform::WinNT, 7, 0, 0, WindowsVersion::Unknown, "Windows Unknown"},
        {WindowsPlatform::WinNT, 2, 0, 0, WindowsVersion::Unknown, "Windows Unknown"},
        {WindowsPlatform::Other, 10, 0, 22000, WindowsVersion::Unknown, "Windows Unknown"},
    };
    for (const Case& c : cases) {
        // Several rows share the text "Windows Unknown", so the numbers are needed to tell which
        // one failed.
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.major << '.' << c.minor << '.' << c.build);
        WindowsVersion v = SystemUtility::WindowsVersionFromNumbers(c.platform, c.major, c.minor, c.build);
        EXPECT_EQ(v, c.version);
        // The text is made from the computed version, so a wrong mapping can fail both checks.
        EXPECT_EQ(SystemUtility::SystemVersionToString(OperatingSystemFamily::Windows, v), c.text);
    }
}

// The version counts only for the Windows family: Linux paired with Windows11 is still "Linux",
// and an unknown family gives no text at all. The cast value 42 gives plain "Windows", unlike
// Unknown, which gives "Windows Unknown".
TEST(SystemUtility, SystemTextByFamily)
{
    EXPECT_EQ(SystemUtility::SystemVersionToString(OperatingSystemFamily::Linux, WindowsVersion::Windows11), "Linux");
    EXPECT_EQ(SystemUtility::SystemVersionToString(OperatingSystemFamily::MacOS, WindowsVersion::Unknown), "macOS");
    EXPECT_EQ(SystemUtility::SystemVersionToString(OperatingSystemFamily::Unknown, WindowsVersion::Windows10), std::nullopt);
    EXPECT_EQ(SystemUtility::SystemVersionToString(OperatingSystemFamily::Windows, static_cast<WindowsVersion>(42)),
              "Windows");
}

TEST(SystemUtility, RunningOnLinux)
{
    EXPECT_EQ(SystemUtility::OSCheck(), OperatingSystemFamily::Linux);
    // Off Windows the check reports Unknown as an ordinary result.
    EXPECT_EQ(SystemUtility::WindowsVersionCheck(), WindowsVersion::Unknown);
}

} // namespace
