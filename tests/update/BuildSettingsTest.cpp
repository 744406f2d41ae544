/*
 * Checks the build settings from two sides: the CMake script that accepts or refuses them, and the
 * finished programs. The script is run on its own once per SettingsCase, and its exit code is the
 * verdict. The plain program and its test-hooks twin are searched for the names of test variables
 * and run with -u. They are child processes, so what ScopedEnvironment sets in the test reaches
 * them by inheritance.
 */
#include "update/BuildSettings.h"

#include "support/Command.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// One definition handed to the script, and whether configuring must succeed with it.
struct SettingsCase
{
    std::string name;
    std::string variable;
    std::string value;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class ConfiguredSettings : public testing::TestWithParam<SettingsCase>
{
};

TEST_P(ConfiguredSettings, AreCheckedWhenTheBuildIsConfigured)
{
    const SettingsCase& c = GetParam();
    // No shell is involved, so a value with blanks or semicolons stays one argument. A cmake that
    // cannot be started gives -1, which counts as a refusal, so it is the accepted cases that show
    // the script really runs.
    int code = TestSupport::RunCommand({DOVRAKEL_CMAKE_COMMAND, "-D" + c.variable + "=" + c.value, "-P",
                                        std::string(DOVRAKEL_SOURCE_DIR) + "/cmake/CheckBuildSettings.cmake"});
    EXPECT_EQ(code == 0, c.accepted) << c.variable << "=" << c.value;
}

// The lambda at the end makes the case name the suffix of the test name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BuildSettings, ConfiguredSettings,
    testing::Values(
        SettingsCase{"EmptyKey", "DOVRAKEL_RELEASE_PUBKEY", "", true},
        SettingsCase{"Key", "DOVRAKEL_RELEASE_PUBKEY", "vWYHLQT06yH0nW4xn45ObKQnqqVaqyeLw9yNDuQmbdc=", true},
        SettingsCase{"PublishedTestKey", "DOVRAKEL_RELEASE_PUBKEY", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=",
                     false},
        SettingsCase{"KeyOf31Bytes", "DOVRAKEL_RELEASE_PUBKEY", "vWYHLQT06yH0nW4xn45ObKQnqqVaqyeLw9yNDuQmbQ==", false},
        SettingsCase{"KeyOf33Bytes", "DOVRAKEL_RELEASE_PUBKEY", "vWYHLQT06yH0nW4xn45ObKQnqqVaqyeLw9yNDuQmbdcA",
                     false},
        SettingsCase{"KeyWithStrayBits", "DOVRAKEL_RELEASE_PUBKEY", "vWYHLQT06yH0nW4xn45ObKQnqqVaqyeLw9yNDuQmbdd=",
                     false},
        SettingsCase{"KeyOfBlanks", "DOVRAKEL_RELEASE_PUBKEY", "   ", false},
        SettingsCase{"EmptyEndpoint", "DOVRAKEL_UPDATE_ENDPOINT", "", true},
        SettingsCase{"HttpsOrigin", "DOVRAKEL_UPDATE_ENDPOINT", "https://releases.example.org", true},
        SettingsCase{"HttpsOriginWithPort", "DOVRAKEL_UPDATE_ENDPOINT", "https://releases.example.org:8443", true},
        SettingsCase{"HttpEndpoint", "DOVRAKEL_UPDATE_ENDPOINT", "http://releases.example.org", false},
        SettingsCase{"EndpointWithPath", "DOVRAKEL_UPDATE_ENDPOINT", "https://releases.example.org/x", false},
        SettingsCase{"EndpointWithUser", "DOVRAKEL_UPDATE_ENDPOINT", "https://user@releases.example.org", false},
        SettingsCase{"ConnectionString", "DOVRAKEL_TELEMETRY_CONNECTION_STRING",
                     "InstrumentationKey=00000000-0000-0000-0000-000000000000;IngestionEndpoint=https://x.example/",
                     true}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// Whether the file holds the text, read in large blocks: the programs are
// big, and a byte-wise read of them would make this test slow.
bool FileHolds(const std::string& file, const std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    std::string window;
    std::vector<char> block(1 << 20);
    // The last block is usually short and makes read fail; gcount still tells how many bytes
    // arrived, so they are searched too.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        window.append(block.data(), static_cast<std::size_t>(in.gcount()));
        if (window.find(text) != std::string::npos)
            return true;
        // Keeps the last text.size() bytes, so a match that lies across two blocks is found in the
        // next round. For the 14 characters of DOVRAKEL_TEST_ a first full block of 1048576 bytes
        // loses 1048562. A window shorter than the text is kept whole.
        window.erase(0, window.size() - std::min(window.size(), text.size()));
    }
    return false;
}

TEST(BuildSettings, OnlyTheTestHooksTwinKnowsTheTestVariables)
{
    // FileHolds also answers false for a file it cannot open; the check of the twin below shows
    // that the search does find such names.
    EXPECT_FALSE(FileHolds(DOVRAKEL_EXECUTABLE, "DOVRAKEL_TEST_"));
    EXPECT_TRUE(FileHolds(DOVRAKEL_TESTHOOKS_EXECUTABLE, "DOVRAKEL_TEST_UPDATE_ENDPOINT"));
}

// What "-u" prints in a fresh program folder.
std::string UpdateCommandOutput(const std::string& executable)
{
    TestSupport::TempFolder program;
    std::string copy = program / "dovrakel";
    std::filesystem::copy_file(executable, copy);
    // Standard error goes to the same file, so the text returned holds both streams. The folder is
    // new, so nothing from an earlier run is in front of it.
    TestSupport::RunCommand({copy, "-u"}, program / "out");
    return TestSupport::ReadBytes(program / "out");
}

TEST(BuildSettings, TheTwinTakesItsEndpointFromTheEnvironment)
{
    TestSupport::ScopedEnvironment environment;
    // Nothing is expected to listen on port 9 of the loopback address, so the check fails without
    // contacting an outside host.
    environment.Set("DOVRAKEL_TEST_UPDATE_ENDPOINT", "https://127.0.0.1:9");
    const std::string unreachable = "Could not check for updates: The manifest endpoint is not reachable. Check "
                                    "internet connection or firewall.\n";
    // A single run prints the message twice.
    EXPECT_EQ(UpdateCommandOutput(DOVRAKEL_TESTHOOKS_EXECUTABLE), unreachable + unreachable);
    // The test variable is still set here, so this also shows that the plain program ignores it.
    // With an endpoint built in, the run would contact that server, and the check is left out.
    if (Dovrakel::Update::BuildSettings::UpdateEndpoint().empty()) {
        EXPECT_EQ(UpdateCommandOutput(DOVRAKEL_EXECUTABLE), "Auto update of Dovrakel is not available yet\n");
    }
}

TEST(BuildSettings, TheProgramAllowsNoPlainHttp)
{
    // Tests that talk to the loopback server switch allowLoopbackHttp on in their own options; the
    // policy built into the program must not have it.
    Plinthos::HttpPolicy policy = Dovrakel::Update::BuildSettings::TransportPolicy();
    EXPECT_FALSE(policy.allowLoopbackHttp);
    EXPECT_EQ(policy.caFile, "");
}

} // namespace
