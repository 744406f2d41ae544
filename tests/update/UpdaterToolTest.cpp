/*
 * Runs the updater's two jobs against a loopback server: bringing the separate updater tool up to
 * date from a signed package, and starting it. A test publishes a manifest and usually a package,
 * calls Prepare or Launch, and judges the outcome by the returned text, the files in the program
 * folder, the log and the number of package downloads. An empty optional means success; a text is
 * the reason for a refusal. Several tests install one revision above the current version first, so
 * that a later failure has a working tool to leave alone.
 */
#include "update/AutoUpdater.h"

#include "UpdateTestBed.h"
#include "support/FolderTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using AutoUpdaterHelp::AutoUpdater;
using UpdateTestBed::Bed;
using AutoUpdaterModel::Version;
using UpdateTestBed::RevisionsUp;

// Each call builds a new AutoUpdater, so nothing but the files on disk and the server's routes
// carries over from one Prepare to the next. The progress reports of all calls add up in one list.
struct ToolBed : Bed
{
    std::optional<std::string> Prepare()
    {
        return AutoUpdater(Site()).VerifyUpdateOfAutoUpdater(server.Url(UpdateTestBed::ToolManifestPath),
                                                             [this](int percent) { reports.push_back(percent); });
    }
    std::string Tool() const { return UpdaterFolder() + "/RazaDavaverOdodevu"; }
    std::optional<std::string> Launch(bool flag = false) const
    {
        return AutoUpdater(Site()).Update(RevisionsUp(1), server.Url(UpdateTestBed::ProgramManifestPath), "", flag);
    }
    std::vector<int> reports;
};

TEST(UpdaterTool, AFreshInstallIsVerifiedAndRecorded)
{
    ToolBed bed;
    bed.PublishTool(RevisionsUp(1));
    EXPECT_EQ(bed.Prepare(), std::nullopt);
    EXPECT_EQ(TestSupport::ReadBytes(bed.Tool()), UpdateTestBed::StubTool);
    EXPECT_EQ(TestSupport::ReadBytes(bed.UpdaterFolder() + "/lib/notes.txt"), "what the tool reads");
    struct stat info{};
    ASSERT_EQ(::stat(bed.Tool().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The downloaded archive and the package's release record serve the check alone; neither is
    // left behind after an install.
    EXPECT_FALSE(fs::exists(bed.UpdaterFolder() + "/Repository/autoupdater.zip"));
    EXPECT_FALSE(fs::exists(bed.UpdaterFolder() + "/release.json"));
    EXPECT_EQ(bed.reports, std::vector<int>{100});
    std::optional<AutoUpdaterModel::Version> installed = AutoUpdater::InstalledVersion(bed.UpdaterFolder(), bed.Tool());
    EXPECT_EQ(installed, RevisionsUp(1));
    std::string log = bed.Log();
    EXPECT_LT(log.find("[INFO] AutoUpdater package verification passed"),
              log.find("[INFO] AutoUpdater updated to " + RevisionsUp(1).ToString() + "\r\n"));
    EXPECT_NE(bed.console->Text().find("Update is complete"), std::string::npos);
}

TEST(UpdaterTool, AnEqualOrOlderManifestVersionDownloadsNoPackage)
{
    ToolBed bed;
    bed.PublishTool(RevisionsUp(2));
    ASSERT_EQ(bed.Prepare(), std::nullopt);
    // Revision 2 is already installed, so offering 2 again and then 1 must succeed without a
    // fetch. The count stays at the single download of the first install.
    for (int revisions : {2, 1}) {
        bed.PublishTool(RevisionsUp(revisions));
        EXPECT_EQ(bed.Prepare(), std::nullopt);
    }
    EXPECT_EQ(bed.PackageRequests(), 1);
}

TEST(UpdaterTool, ANewerVersionOrAChangedFileIsReinstalled)
{
    ToolBed bed;
    bed.PublishTool(RevisionsUp(1));
    ASSERT_EQ(bed.Prepare(), std::nullopt);
    bed.PublishTool(RevisionsUp(2), UpdateTestBed::ToolPackage(RevisionsUp(2), UpdateTestBed::StubTool + "# two\n"));
    ASSERT_EQ(bed.Prepare(), std::nullopt);
    EXPECT_EQ(TestSupport::ReadBytes(bed.Tool()), UpdateTestBed::StubTool + "# two\n");
    EXPECT_EQ(bed.PackageRequests(), 2);

    // The manifest still names the installed version, so it is the changed file that forces a new
    // download. InstalledVersion gives nothing once either file differs, and the two rounds take
    // the count from 2 to 4.
    for (const std::string& changed : {bed.Tool(), bed.UpdaterFolder() + "/lib/notes.txt"}) {
        bed.program.Write(fs::path(changed).lexically_relative(bed.program.Path()).string(), "changed");
        EXPECT_EQ(AutoUpdater::InstalledVersion(bed.UpdaterFolder(), bed.Tool()), std::nullopt);
        ASSERT_EQ(bed.Prepare(), std::nullopt);
        EXPECT_EQ(TestSupport::ReadBytes(bed.Tool()), UpdateTestBed::StubTool + "# two\n");
    }
    EXPECT_EQ(bed.PackageRequests(), 4);

    // Without the install record, intact files do not count as installed either, which makes the
    // fifth download.
    fs::remove(bed.UpdaterFolder() + "/" + AutoUpdater::InstallRecordName);
    ASSERT_EQ(bed.Prepare(), std::nullopt);
    EXPECT_EQ(bed.PackageRequests(), 5);
}

TEST(UpdaterTool, ATamperedPackageLeavesTheUpdaterFolderAsItWas)
{
    ToolBed bed;
    bed.PublishTool(RevisionsUp(1));
    ASSERT_EQ(bed.Prepare(), std::nullopt);
    const auto before = TestSupport::Tree(bed.UpdaterFolder());

    std::string package = UpdateTestBed::ToolPackage(RevisionsUp(2), UpdateTestBed::StubTool + "# two\n");
    std::string tampered = package;
    // Flips one bit in the middle and keeps the length. The manifest's hash and signature are made
    // from the intact package while the server sends this copy, so the hash check has to catch it.
    tampered[tampered.size() / 2] ^= 1;
    bed.PublishTool(RevisionsUp(2), package, {200, tampered});
    std::optional<std::string> refused = bed.Prepare();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("AutoUpdater package verification failed: SHA-256 mismatch. Expected ", 0), 0u) << *refused;
    EXPECT_EQ(TestSupport::Tree(bed.UpdaterFolder()), before);
    EXPECT_NE(bed.Log().find("[ERROR] " + *refused + "\r\n"), std::string::npos);
}

// The manifest is not signed; the package's release record is. A package
// whose record does not say what the manifest claims is refused after its
// signature passed, and the installed tool stays as it was: a manifest
// claiming 99 would otherwise pin whatever tool it delivered.
struct RecordCase
{
    std::string name;
    Version claimed;     // by the manifest
    std::string package; // signed by the test key as it is
    std::string refusal; // "@" stands for the platform key
    friend void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
};

class ToolPackageRecord : public testing::TestWithParam<RecordCase>
{
};

TEST_P(ToolPackageRecord, NotMatchingTheManifestIsRefused)
{
    ToolBed bed;
    bed.PublishTool(RevisionsUp(1));
    ASSERT_EQ(bed.Prepare(), std::nullopt);
    // The snapshot takes in the whole program folder, so a refused package must not leave anything
    // beside the updater folder either.
    const auto before = TestSupport::Tree(bed.program.Path());

    // PublishTool hashes and signs the very bytes it serves here, so both of those checks pass and
    // the refusal has to come from the release record.
    bed.PublishTool(GetParam().claimed, GetParam().package);
    std::string refusal = GetParam().refusal;
    if (std::size_t at = refusal.find('@'); at != std::string::npos)
        refusal.replace(at, 1, UpdateTestBed::PlatformKey());
    // An unexpected success becomes an empty string here and fails the comparison.
    EXPECT_EQ(bed.Prepare().value_or(""), "AutoUpdater package verification failed: " + refusal);
    EXPECT_EQ(TestSupport::Tree(bed.program.Path()), before);
    EXPECT_EQ(AutoUpdater::InstalledVersion(bed.UpdaterFolder(), bed.Tool()), RevisionsUp(1));
    EXPECT_NE(bed.Log().find("[ERROR] AutoUpdater package verification failed: " + refusal + "\r\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    UpdaterTool, ToolPackageRecord,
    testing::Values(
        RecordCase{"ClaimsVersion99", *Version::TryParse("99.0.0.0"), UpdateTestBed::ToolPackage(RevisionsUp(2)),
                   "The package holds version " + RevisionsUp(2).ToString() + ", but the manifest names 99.0.0.0"},
        RecordCase{"ForAnotherPlatform", RevisionsUp(2),
                   UpdateTestBed::ToolPackage(RevisionsUp(2), UpdateTestBed::StubTool, "windows-arm64"),
                   "The package is for 'windows-arm64', not for '@'"},
        RecordCase{"WithoutRecord", RevisionsUp(2),
                   TestSupport::Zip({{"RazaDavaverOdodevu", UpdateTestBed::StubTool}}),
                   "The package holds no release record ('release.json')"},
        RecordCase{"WithTwoRecords", RevisionsUp(2),
                   TestSupport::Zip({{"RazaDavaverOdodevu", UpdateTestBed::StubTool},
                                     {"release.json", UpdateTestBed::ReleaseJson(RevisionsUp(2))},
                                     {"release.json", UpdateTestBed::ReleaseJson(RevisionsUp(2))}}),
                   "The package holds more than one release record"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST(UpdaterTool, ABrokenDownloadKeepsTheOldToolWorking)
{
    ToolBed bed;
    bed.PublishTool(RevisionsUp(1));
    ASSERT_EQ(bed.Prepare(), std::nullopt);

    std::string package = UpdateTestBed::ToolPackage(RevisionsUp(2), UpdateTestBed::StubTool + std::string(20000, '#') + "\n");
    // The transfer breaks after half of the package. Its hash and signature in the manifest are
    // right, so the failure belongs to the download alone.
    bed.PublishTool(RevisionsUp(2), package, {.body = package, .breakAfter = package.size() / 2});
    EXPECT_EQ(bed.Prepare().value_or("").rfind("The AutoUpdater package could not be downloaded: ", 0), 0u);
    EXPECT_FALSE(fs::exists(bed.UpdaterFolder() + "/Repository/autoupdater.zip"));
    EXPECT_EQ(TestSupport::ReadBytes(bed.Tool()), UpdateTestBed::StubTool);
    EXPECT_EQ(AutoUpdater::InstalledVersion(bed.UpdaterFolder(), bed.Tool()), RevisionsUp(1));
    // The failed update must leave a tool that still starts, not just matching files. The tool
    // writes its file as a process of its own, hence the wait.
    EXPECT_EQ(bed.Launch(), std::nullopt);
    EXPECT_TRUE(UpdateTestBed::WaitForFile(bed.UpdaterFolder() + "/launched"));
}

// Holds the manifest as raw text rather than as a version and artifacts, so a case can leave out a
// field or set it to null.
struct RefusalCase
{
    std::string name;
    std::string manifest; // "@" stands for the platform key
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolManifest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(ToolManifest, ThatCannotBeInstalledIsRefused)
{
    ToolBed bed;
    std::string manifest = GetParam().manifest;
    if (std::size_t at = manifest.find('@'); at != std::string::npos)
        manifest.replace(at, 1, UpdateTestBed::PlatformKey());
    // No package is routed: the refusal has to come from the manifest alone, before the updater
    // folder is created.
    bed.server.Route(UpdateTestBed::ToolManifestPath, {200, manifest});
    std::string message = GetParam().message;
    if (std::size_t at = message.find('@'); at != std::string::npos)
        message.replace(at, 1, UpdateTestBed::PlatformKey());
    EXPECT_EQ(bed.Prepare().value_or(""), message);
    EXPECT_FALSE(fs::exists(bed.UpdaterFolder()));
}

// The URL cases carry a valid version, and the invalid version comes with an artifact for this
// platform, so each message has one cause. An empty and a null url are treated alike. A manifest
// without its version field is refused as a whole, under the message for a manifest that could not
// be fetched.
INSTANTIATE_TEST_SUITE_P(
    UpdaterTool, ToolManifest,
    testing::Values(
        RefusalCase{"NoArtifactForTheKey", UpdateTestBed::Manifest("1.0", {{"windows-arm64", "u", "s", "g"}}),
                    "AutoUpdater manifest has no artifact for '@'"},
        RefusalCase{"EmptyUrl", UpdateTestBed::Manifest("1.0", {{"@", "", "s", "g"}}), "no url to download AutoUpdater"},
        RefusalCase{"NullUrl", R"({"version":"1.0","artifacts":{"@":{"url":null}}})", "no url to download AutoUpdater"},
        RefusalCase{"InvalidVersion", UpdateTestBed::Manifest("1.x", {{"@", "u", "s", "g"}}),
                    "AutoUpdater manifest version is not in a valid format: '1.x'"},
        RefusalCase{"MissingVersion", R"({"artifacts":{}})",
                    "Could not get AutoUpdater manifest online: Manifest is missing required fields ('version', "
                    "'artifacts')"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(UpdaterTool, AnUnreachableManifestIsReported)
{
    ToolBed bed;
    EXPECT_EQ(bed.Prepare().value_or(""),
              "The AutoUpdater manifest endpoint is not reachable. Check internet connection or firewall.");
    // A URL of blanks counts as missing.
    EXPECT_EQ(AutoUpdater(bed.Site()).VerifyUpdateOfAutoUpdater(" ", nullptr).value_or(""),
              "manifestUrlAutoUpdater is required");
}

TEST(UpdaterTool, StartsWithTheEightValues)
{
    ToolBed bed;
    bed.PublishTool(RevisionsUp(1));
    ASSERT_EQ(bed.Prepare(), std::nullopt);
    // The tool gets plain positional arguments, so their order matters. The empty fifth value
    // stays as an empty line in the tool's file; were it dropped, the values after it would move
    // up and the comparison would fail.
    const std::vector<std::string> seven = {UpdateTestBed::CurrentVersion().ToString(),
                                            RevisionsUp(1).ToString(),
                                            bed.server.Url(UpdateTestBed::ProgramManifestPath),
                                            bed.Folder(),
                                            "",
                                            "Dovrakel",
                                            std::to_string(::getpid())};
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "with the flag" : "without the flag");
        // Clears what the earlier round wrote, or WaitForFile would return at once with the old
        // arguments. In the first round there is no such file, which remove accepts.
        fs::remove(bed.UpdaterFolder() + "/launched");
        ASSERT_EQ(bed.Launch(flag), std::nullopt);
        std::optional<std::string> launched = UpdateTestBed::WaitForFile(bed.UpdaterFolder() + "/launched");
        ASSERT_TRUE(launched);
        std::vector<std::string> expected = seven;
        // Without the flag an eighth value, "0", follows; with it the list ends at the process id.
        if (!flag)
            expected.push_back("0");
        EXPECT_EQ(UpdateTestBed::Lines(*launched), expected);
    }
    EXPECT_NE(bed.Log().find("[INFO] Update: launched RazaDavaverOdodevu for Dovrakel "
                             + UpdateTestBed::CurrentVersion().ToString() + " -> " + RevisionsUp(1).ToString() + "\r\n"),
              std::string::npos);
}

TEST(UpdaterTool, ALaunchWithoutAStartableToolSaysWhy)
{
    ToolBed bed;
    EXPECT_EQ(bed.Launch().value_or(""), "AutoUpdater executable not found at: " + bed.UpdaterFolder());
    bed.program.Write("AutoUpdater/RazaDavaverOdodevu", UpdateTestBed::StubTool);
    // The file is there, but without an execute bit the system refuses to run it, even for root,
    // and the system's own error text reaches the caller. The tool was written directly and has no
    // install record, yet Update still gets as far as trying to start it.
    fs::permissions(bed.Tool(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(bed.Launch().value_or(""), "Failed to start AutoUpdater process: Permission denied");
    EXPECT_NE(bed.Log().find("[ERROR] Failed to start AutoUpdater process | "), std::string::npos);
    EXPECT_EQ(AutoUpdater(bed.Site()).Update(RevisionsUp(1), "", "", false).value_or(""), "manifestUrl is required");
}

} // namespace
