// The packaging command on a small build tree of its own: what it refuses
// to publish (nothing is written then), and the program folder of the real
// build, which holds what a release holds.

#include "update/AutoUpdater.h"
#include "update/ReleaseRecord.h"

#include "support/Command.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>
#include <functional>
#include <set>

namespace {

namespace fs = std::filesystem;
using TestSupport::ReadBytes;
using TestSupport::TempFolder;

// A PKCS#8 PEM file of the Ed25519 key with this seed.
std::string PemOfSeed(const std::string& seedHex)
{
    unsigned char der[48] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                             0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
    sodium_hex2bin(der + 16, 32, seedHex.data(), seedHex.size(), nullptr, nullptr, nullptr);
    char text[sodium_base64_ENCODED_LEN(sizeof der, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, der, sizeof der, sodium_base64_VARIANT_ORIGINAL);
    return std::string("-----BEGIN PRIVATE KEY-----\n") + text + "\n-----END PRIVATE KEY-----\n";
}

// The secret seed of RFC 8032 7.1 TEST 1, and one nobody published.
const std::string TestSeed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
const std::string OwnSeed = "6c0b2a5f1d9e8473a6b5c4d3e2f10918273645546372819a0b1c2d3e4f506172";

// A build tree as the build leaves it, with a program, a tool and three
// resources, and two keys outside any git work tree.
struct BuildTree
{
    BuildTree()
    {
        build.Write("release-version.txt", "1.0.0.0\n");
        build.Write("release-contents.txt", "Abs\ntemplateChartJSON5.txt\nDovrakel manual.pdf\n");
        build.Write("bin/dovrakel", "#!/bin/sh\n");
        build.Write("bin/Abs/Fe", "absorption of iron");
        build.Write("bin/templateChartJSON5.txt", "{}");
        build.Write("bin/Dovrakel manual.pdf", "%PDF");
        build.Write("tools/RazaDavaverOdodevu", "#!/bin/sh\n");
        keys.Write("test.pem", PemOfSeed(TestSeed));
        keys.Write("own.pem", PemOfSeed(OwnSeed));
    }

    std::vector<std::string> Command(const std::string& key, const std::string& baseUrl) const
    {
        return {DOVRAKEL_PACKAGE_COMMAND, "--build", build.Path().string(), "--key", keys / key,
                "--base-url", baseUrl, "--output", output.Path().string()};
    }

    // The exit code; the messages go to "said".
    int Run(const std::vector<std::string>& command) const { return TestSupport::RunCommand(command, keys / "said"); }
    std::string Said() const { return ReadBytes(keys.Path() / "said"); }

    TempFolder build, keys, output;
};

TEST(ReleasePackaging, AReleaseCarriesItsSignedRecord)
{
    BuildTree tree;
    ASSERT_EQ(tree.Run(tree.Command("own.pem", "https://releases.example.org/dovrakelrelease")), 0) << tree.Said();
    const std::string platform = AutoUpdaterHelp::OsKey::CurrentOs() + "-" + AutoUpdaterHelp::OsKey::CurrentArch();
    const std::pair<std::string, std::string> packages[] = {{"autoupdater.zip", "RazaDavaverOdodevu"},
                                                            {"dovrakel-1.0.0.0-" + platform + ".zip", "dovrakel"}};
    for (const auto& [package, product] : packages) {
        AutoUpdaterModel::ReleaseRecord record =
            AutoUpdaterModel::ReleaseRecord::FromPackage(ReadBytes(tree.output / package));
        EXPECT_EQ(record.product, product) << package;
        EXPECT_EQ(record.version.ToString(), "1.0.0.0") << package;
        EXPECT_EQ(record.platform, platform) << package;
    }
}

struct RefusalCase
{
    std::string name;
    std::function<std::vector<std::string>(BuildTree&)> command;
    std::string said; // part of the message
    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedPackage : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(RefusedPackage, PublishesNothing)
{
    BuildTree tree;
    EXPECT_EQ(tree.Run(GetParam().command(tree)), 1);
    EXPECT_NE(tree.Said().find(GetParam().said), std::string::npos) << tree.Said();
    EXPECT_TRUE(fs::is_empty(tree.output.Path()));
}

std::vector<std::string> With(std::vector<std::string> command, const std::vector<std::string>& more)
{
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

const std::string Https = "https://releases.example.org/dovrakelrelease";

INSTANTIATE_TEST_SUITE_P(
    ReleasePackaging, RefusedPackage,
    testing::Values(
        RefusalCase{"PublishedTestKey", [](BuildTree& t) { return t.Command("test.pem", Https); },
                    "is the published RFC 8032 test key"},
        RefusalCase{"OwnKeyForTheTests", [](BuildTree& t) { return With(t.Command("own.pem", Https), {"--testing"}); },
                    "A --testing release is signed with the published RFC 8032 test key only"},
        RefusalCase{"HttpBaseUrl", [](BuildTree& t) { return t.Command("own.pem", "http://releases.example.org/r"); },
                    "The base URL must be an https address"},
        RefusalCase{"HttpLoopbackBaseUrl", [](BuildTree& t) { return t.Command("own.pem", "http://127.0.0.1:9/r"); },
                    "The base URL must be an https address"},
        RefusalCase{"HttpBaseUrlForTheTests",
                    [](BuildTree& t) { return With(t.Command("test.pem", "http://releases.example.org/r"), {"--testing"}); },
                    "The base URL must be an https address (or http on the loopback address)"},
        RefusalCase{"VersionOtherThanTheBuilds",
                    [](BuildTree& t) { return With(t.Command("own.pem", Https), {"--version", "1.0.0.1"}); },
                    "The version 1.0.0.1 is not the build's own version 1.0.0.0"},
        RefusalCase{"ShorterFormOfTheBuildsVersion",
                    [](BuildTree& t) { return With(t.Command("own.pem", Https), {"--version", "1.0"}); },
                    "The version 1.0 is not the build's own version 1.0.0.0"},
        RefusalCase{"LinkAmongTheResources",
                    [](BuildTree& t) {
                        fs::create_symlink("/etc/passwd", t.build.Path() / "bin/Abs/Pb");
                        return t.Command("own.pem", Https);
                    },
                    "Refusing to package the symbolic link "},
        RefusalCase{"LinkAsAResource",
                    [](BuildTree& t) {
                        fs::rename(t.build.Path() / "bin/templateChartJSON5.txt", t.build.Path() / "template");
                        fs::create_symlink(t.build.Path() / "template", t.build.Path() / "bin/templateChartJSON5.txt");
                        return t.Command("own.pem", Https);
                    },
                    "Refusing to package the symbolic link "}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The key is refused where it would be published or could be committed.
TEST(ReleasePackaging, TheKeyMayNotLieInTheOutputOrARepository)
{
    BuildTree tree;
    TempFolder repository;
    fs::create_directories(repository / ".git");
    for (const std::string& key : {tree.output / "release.pem", repository / "keys/release.pem"}) {
        SCOPED_TRACE(key);
        fs::create_directories(fs::path(key).parent_path());
        fs::copy_file(tree.keys / "test.pem", key);
        std::vector<std::string> command = tree.Command("test.pem", "http://127.0.0.1:9/r");
        command[4] = key;
        command.push_back("--testing");
        EXPECT_EQ(tree.Run(command), 1);
        EXPECT_NE(tree.Said().find("The private key may not lie in "), std::string::npos) << tree.Said();
        EXPECT_FALSE(fs::exists(tree.output / "version.json"));
    }
}

// build/bin is the program folder of a release: the program, the resources
// and the manual, and no test, bench or test-hooks program.
TEST(ReleasePackaging, TheBuiltProgramFolderHoldsWhatAReleaseHolds)
{
    std::set<std::string> allowed = {"dovrakel", "Dovrakel manual.pdf"};
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(DOVRAKEL_SOURCE_DIR) + "/resources"))
        allowed.insert(entry.path().filename().string());
    // What a run of the program leaves beside it, while it runs or after.
    for (const char* state : {"running", "updating", "LastVerificationVersion", "needtoUpdate.txt"})
        allowed.insert(state);
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(DOVRAKEL_BINARY_DIR) + "/bin"))
        found.insert(entry.path().filename().string());
    for (const std::string& name : found)
        EXPECT_TRUE(allowed.count(name)) << name << " is in build/bin";
    EXPECT_TRUE(found.count("dovrakel"));
}

} // namespace
