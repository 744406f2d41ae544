// The whole update of the program folder: the packaging command makes
// releases signed with the published Ed25519 test key, a loopback endpoint
// serves one of them, and the test-hooks program and updater tool do the
// rest, as they would against a user's endpoint. The releases hold a small
// stand-in program, so that what is installed can be compared byte for
// byte and every test stays quick; the program folders that run the update
// command hold the test-hooks program itself.

#include "update/ReleaseRecord.h"
#include "update/Services.h"
#include "update/Verifier.h"

#include "RawHttpServer.h"
#include "UpdateTestBed.h"
#include "support/Command.h"
#include "support/FolderTree.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using AutoUpdaterModel::Version;
using TestSupport::LoopbackRoute;
using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using UpdateTestBed::RevisionsUp;

constexpr auto Patience = std::chrono::seconds(30);

pid_t Start(const std::vector<std::string>& arguments, const std::string& output = "/dev/null")
{
    return TestSupport::StartCommand(arguments, output);
}

// The exit code within the patience, else the process is killed: -1.
int WaitForExit(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process id that names no running process any more.
std::string EndedProcessId()
{
    pid_t pid = Start({"true"});
    WaitForExit(pid);
    return std::to_string(pid);
}

// Polls until the condition holds (at most the patience); whether it does.
bool WaitUntil(const std::function<bool()>& condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + Patience;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The top-level names of a zip.
std::set<std::string> TopLevelNames(const std::string& bytes)
{
    std::set<std::string> names;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_open_memory(a, bytes.data(), bytes.size());
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        std::string name = archive_entry_pathname(entry);
        names.insert(name.substr(0, name.find('/')));
    }
    archive_read_free(a);
    return names;
}

// Every entry below the root with its kind, mode and content (a checksum of
// each megabyte), read in large blocks: a folder holding the test-hooks
// program is big.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat info{};
        ::lstat(entry.path().c_str(), &info);
        std::string state = (entry.is_directory() ? "folder " : "file ") + std::to_string(info.st_mode & 07777);
        if (!entry.is_directory()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> block(1 << 20);
            while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
                state += " " + std::to_string(std::hash<std::string_view>()(
                                   std::string_view(block.data(), static_cast<std::size_t>(in.gcount()))));
        }
        tree[entry.path().lexically_relative(root).string()] = state;
    }
    return tree;
}

// The program a release holds: it says which release it is.
std::string StandIn(const std::string& version)
{
    return "#!/bin/sh\necho 'Dovrakel release " + version + "'\n";
}

std::string ProgramPackageName(const std::string& version)
{
    return "dovrakel-" + version + "-" + UpdateTestBed::PlatformKey() + ".zip";
}

// The manifest text with one member's value replaced (the manifests are
// not signed: anybody on the way can edit them).
std::string Edited(std::string manifest, const std::string& from, const std::string& to)
{
    manifest.replace(manifest.find(from), from.size(), to);
    return manifest;
}

// The releases that the packaging command made, one per version, each
// made when first asked for, and the loopback endpoint that serves them.
class Releases
{
public:
    struct Made
    {
        int exitCode = -1;
        std::string programPackage, programManifest, toolPackage, toolManifest;
    };

    Releases()
    {
        key.Write("release.pem", "-----BEGIN PRIVATE KEY-----\n"
                                 "MC4CAQAwBQYDK2VwBCIEIJ1hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn9g\n"
                                 "-----END PRIVATE KEY-----\n");
        key.Write("release.pub.pem", "-----BEGIN PUBLIC KEY-----\n"
                                     "MCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
                                     "-----END PUBLIC KEY-----\n");
    }

    const Made& Of(const std::string& version)
    {
        auto found = made_.find(version);
        if (found != made_.end())
            return found->second;
        const fs::path out = folder.Path() / version;
        const std::string program = folder.Write("stand-in-" + version, StandIn(version));
        fs::permissions(program, fs::perms::owner_all);
        Made release;
        release.exitCode = TestSupport::RunCommand(
            {DOVRAKEL_PACKAGE_COMMAND, "--build", DOVRAKEL_BINARY_DIR, "--key", key / "release.pem", "--base-url",
             server.Url("/dovrakelrelease"), "--output", out.string(), "--version", version, "--program", program,
             "--updater", DOVRAKEL_UPDATER_TESTHOOKS_EXECUTABLE, "--testing"},
            folder / ("packaging-" + version + ".out"));
        release.programPackage = ReadBytes(out / ProgramPackageName(version));
        release.programManifest = ReadBytes(out / "version.json");
        release.toolPackage = ReadBytes(out / "autoupdater.zip");
        release.toolManifest = ReadBytes(out / "autoupdater.json");
        return made_.emplace(version, std::move(release)).first->second;
    }

    std::string PackagingOutput(const std::string& version) const
    {
        return ReadBytes(folder / ("packaging-" + version + ".out"));
    }

    // Serves the release as made; its program package or manifest may be
    // replaced.
    void Publish(const std::string& version, LoopbackRoute package = {}, const std::string& manifest = "")
    {
        const Made& release = Of(version);
        server.Route("/dovrakelrelease/version.json", {200, manifest.empty() ? release.programManifest : manifest});
        server.Route("/dovrakelrelease/autoupdater.json", {200, release.toolManifest});
        server.Route("/dovrakelrelease/autoupdater.zip", {200, release.toolPackage});
        if (package.body.empty())
            package.body = release.programPackage;
        server.Route("/dovrakelrelease/" + ProgramPackageName(version), package);
    }

    TempFolder key, folder;
    TestSupport::LoopbackServer server;

private:
    std::map<std::string, Made> made_;
};

Releases& TheReleases()
{
    static Releases releases;
    return releases;
}

// The version of the newer release, an older one, and a second newer one.
const std::string Newer = RevisionsUp(1).ToString();
const std::string Older = "0.5.0.0";
const std::string Newest = RevisionsUp(2).ToString();

// A program folder holding a program as "dovrakel" (the test-hooks program,
// or a stand-in where only the tool runs), an old file and an old resource,
// with a log folder of its own.
struct ProgramBed
{
    explicit ProgramBed(bool testHooksProgram = false)
    {
        environment.Set("XDG_DATA_HOME", data.Path().string());
        environment.Set("DOVRAKEL_TEST_UPDATE_ENDPOINT", releases.server.Url(""));
        if (testHooksProgram)
            fs::copy_file(DOVRAKEL_TESTHOOKS_EXECUTABLE, program / "dovrakel");
        else
            fs::permissions(program.Write("dovrakel", StandIn(UpdateTestBed::CurrentVersion().ToString())),
                            fs::perms::owner_all);
        program.Write("old.txt", "of the old version");
        program.Write("templateChartJSON5.txt", "an old template");
    }

    // The tool in its place, as the program installs it.
    void InstallTool() const
    {
        fs::create_directories(program / "AutoUpdater");
        fs::copy_file(DOVRAKEL_UPDATER_TESTHOOKS_EXECUTABLE, program / "AutoUpdater/RazaDavaverOdodevu");
    }

    std::vector<std::string> ToolCommand(const std::string& announced, const std::string& processId,
                                         const std::string& running = UpdateTestBed::CurrentVersion().ToString()) const
    {
        return {program / "AutoUpdater/RazaDavaverOdodevu", running, announced,
                releases.server.Url("/dovrakelrelease/version.json"), Folder(), "", "Dovrakel", processId, "0"};
    }

    std::string Folder() const { return program.Path().string() + "/"; }
    std::string Log() const { return ReadBytes(data.Path() / "Dovrakel" / "updater.log"); }

    // The log once the tool wrote its last line.
    std::string FinalLog() const
    {
        WaitUntil([this] {
            std::string log = Log();
            return log.find("RazaDavaverOdodevu: Dovrakel updated to") != std::string::npos
                   || log.find("[ERROR] RazaDavaverOdodevu") != std::string::npos;
        });
        return Log();
    }

    Releases& releases = TheReleases();
    TempFolder program, data;
    TestSupport::ScopedEnvironment environment;
};

class ProgramUpdate : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(TheReleases().Of(Newer).exitCode, 0) << TheReleases().PackagingOutput(Newer);
    }
};

TEST_F(ProgramUpdate, ThePackagesHoldWhatTheyShouldAndAreSigned)
{
    Releases& releases = TheReleases();
    const Releases::Made& release = releases.Of(Newer);
    std::set<std::string> expected = {"dovrakel", "Abs", "HenkeASF", "Test", "templateChartJSON5.txt",
                                      "Dovrakel manual.pdf", "release.json"};
    EXPECT_EQ(TopLevelNames(release.programPackage), expected);
    EXPECT_EQ(TopLevelNames(release.toolPackage), (std::set<std::string>{"RazaDavaverOdodevu", "release.json"}));

    const fs::path out = releases.folder.Path() / Newer;
    for (const auto& [manifest, package] : {std::pair{"version.json", ProgramPackageName(Newer)},
                                            std::pair{"autoupdater.json", std::string("autoupdater.zip")}}) {
        SCOPED_TRACE(manifest);
        AutoUpdaterModel::VersionManifest read = AutoUpdaterModel::VersionManifest::Parse(ReadBytes(out / manifest));
        EXPECT_EQ(read.Version, Newer);
        const AutoUpdaterModel::ArtifactInfo& artifact = read.Artifacts->at(UpdateTestBed::PlatformKey());
        EXPECT_EQ(artifact.Url, releases.server.Url("/dovrakelrelease/" + package));
        EXPECT_EQ(AutoUpdaterModel::Verifier::VerifyWithKey(out / package, *artifact.Sha256, *artifact.Signature,
                                                            UpdateTestBed::TestKey()),
                  std::nullopt);
        AutoUpdaterModel::ReleaseRecord record = AutoUpdaterModel::ReleaseRecord::FromPackage(ReadBytes(out / package));
        EXPECT_EQ(record.version, *Version::TryParse(Newer));
        EXPECT_EQ(record.platform, UpdateTestBed::PlatformKey());

        unsigned char signature[64];
        std::size_t length = 0;
        ASSERT_EQ(sodium_base642bin(signature, sizeof signature, artifact.Signature->data(), artifact.Signature->size(),
                                    nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
                  0);
        std::string signatureFile = releases.key.Write(package + ".sig", std::string(reinterpret_cast<char*>(signature), length));
        EXPECT_EQ(TestSupport::RunCommand({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                           releases.key / "release.pub.pem", "-rawin", "-in", out / package,
                                           "-sigfile", signatureFile}),
                  0);
    }
}

// Only the test-hooks form of the tool takes settings from the environment
// (and so may speak plain http to the loopback address).
TEST_F(ProgramUpdate, OnlyTheTestHooksToolKnowsTheTestVariables)
{
    auto contains = [](const std::string& file, const std::string& text) {
        return ReadBytes(file).find(text) != std::string::npos;
    };
    EXPECT_FALSE(contains(DOVRAKEL_UPDATER_EXECUTABLE, "DOVRAKEL_TEST_"));
    EXPECT_TRUE(contains(DOVRAKEL_UPDATER_TESTHOOKS_EXECUTABLE, "DOVRAKEL_TEST_CA_FILE"));
}

TEST_F(ProgramUpdate, TheUpdateCommandReplacesTheProgramFolder)
{
    ProgramBed bed(true);
    bed.releases.Publish(Newer);
    ASSERT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-u"}, bed.data / "out"), 0)
        << ReadBytes(bed.data / "out");
    std::string log = bed.FinalLog();
    ASSERT_NE(log.find("[INFO] RazaDavaverOdodevu: Dovrakel updated to " + Newer), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] Update: launched RazaDavaverOdodevu"), std::string::npos);
    EXPECT_NE(log.find("[INFO] RazaDavaverOdodevu: waiting for process"), std::string::npos);
    EXPECT_NE(log.find("[INFO] RazaDavaverOdodevu: package verification passed"), std::string::npos);

    // What the install should leave: the package's files but its release
    // record, with an executable program, beside the tool's folder and the
    // state files.
    TempFolder expected;
    ASSERT_EQ(AutoUpdaterModel::Services::SafeExtract("package", bed.releases.Of(Newer).programPackage,
                                                      expected.Path(), {}, {"release.json"}),
              std::nullopt);
    fs::permissions(expected / "dovrakel", fs::perms::owner_all, fs::perm_options::replace);
    std::map<std::string, std::string> installed = TestSupport::Tree(bed.program.Path());
    for (auto entry = installed.begin(); entry != installed.end();) {
        bool kept = entry->first == "AutoUpdater" || entry->first.rfind("AutoUpdater/", 0) == 0
                    || entry->first == "LastVerificationVersion";
        entry = kept ? installed.erase(entry) : std::next(entry);
    }
    EXPECT_EQ(installed, TestSupport::Tree(expected.Path()));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bed.program.Path())) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".update.bak"), std::string::npos) << entry.path();
        EXPECT_NE(name.rfind("staging-", 0), 0u) << entry.path();
        EXPECT_NE(name, "updating");
    }
}

TEST_F(ProgramUpdate, TheToolWaitsForTheProgramToEnd)
{
    ProgramBed bed;
    bed.InstallTool();
    bed.releases.Publish(Newer);
    const std::size_t requests = bed.releases.server.Requests().size();
    pid_t program = Start({"sleep", "60"});
    pid_t tool = Start(bed.ToolCommand(Newer, std::to_string(program)));
    EXPECT_TRUE(WaitUntil([&] {
        return bed.Log().find("RazaDavaverOdodevu: waiting for process " + std::to_string(program))
               != std::string::npos;
    })) << bed.Log();
    EXPECT_FALSE(fs::exists(bed.program / "updating"));
    EXPECT_EQ(bed.releases.server.Requests().size(), requests);
    EXPECT_EQ(ReadBytes(bed.program / "old.txt"), "of the old version");
    ::kill(program, SIGTERM);
    WaitForExit(program);
    EXPECT_EQ(WaitForExit(tool), 0) << bed.Log();
    EXPECT_FALSE(fs::exists(bed.program / "old.txt"));
}

// The program package is held back by the endpoint until the program has
// run while the tool held the folder.
TEST_F(ProgramUpdate, WhileTheToolWorksTheProgramSaysSoAndFails)
{
    ProgramBed bed(true);
    bed.InstallTool();
    UpdateTestBed::RawHttpServer held;
    const std::string package = "/" + ProgramPackageName(Newer);
    held.Route("GET", package, "HTTP/1.1 200 OK", bed.releases.Of(Newer).programPackage);
    held.Hold(package);
    const std::string manifest = bed.releases.Of(Newer).programManifest;
    bed.releases.Publish(Newer, {}, Edited(manifest, bed.releases.server.Url("/dovrakelrelease" + package),
                                           held.Url(package)));

    pid_t tool = Start(bed.ToolCommand(Newer, EndedProcessId()));
    held.WaitForRequest(package);
    EXPECT_EQ(ReadBytes(bed.program / "updating"), std::to_string(tool));
    EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "out"), 1);
    EXPECT_EQ(ReadBytes(bed.data / "out"),
              "Dovrakel is being updated (process " + std::to_string(tool) + "); try again when it has finished\n");
    EXPECT_FALSE(fs::exists(bed.program / "running"));
    held.Release(package);
    EXPECT_EQ(WaitForExit(tool), 0) << bed.Log();
    EXPECT_FALSE(fs::exists(bed.program / "updating"));
}

// A flag that no live updater tool of this folder holds silences nothing:
// the program runs and removes it, and so does the tool, which then updates.
TEST_F(ProgramUpdate, AStaleUpdatingFlagIsRemoved)
{
    pid_t other = Start({"sleep", "60"});
    const std::pair<const char*, std::string> flags[] = {
        {"an ended process", EndedProcessId()},
        {"no process id", "no id"},
        {"nothing", ""},
        {"a live process that is not the tool", std::to_string(other)},
    };
    for (const auto& [name, text] : flags) {
        SCOPED_TRACE(name);
        ProgramBed bed(true);
        bed.program.Write("updating", text);
        EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "out"), 0);
        EXPECT_NE(ReadBytes(bed.data / "out").find(UpdateTestBed::CurrentVersion().ToString()), std::string::npos)
            << ReadBytes(bed.data / "out");
        EXPECT_FALSE(fs::exists(bed.program / "updating"));

        bed.program.Write("updating", text);
        bed.InstallTool();
        bed.releases.Publish(Newer);
        EXPECT_EQ(WaitForExit(Start(bed.ToolCommand(Newer, EndedProcessId()))), 0) << bed.Log();
        EXPECT_EQ(ReadBytes(bed.program / "dovrakel"), StandIn(Newer));
    }
    ::kill(other, SIGTERM);
    WaitForExit(other);
}

// The tool killed at every change its install makes: the program folder
// then holds one whole release, whose program starts and names its version,
// and the next update completes.
TEST_F(ProgramUpdate, AToolKilledAtAnyChangeLeavesOneWholeReleaseAndARetryCompletes)
{
    const std::string oldVersion = UpdateTestBed::CurrentVersion().ToString();
    bool finished = false;
    for (int n = 1; !finished && n < 60; ++n) {
        SCOPED_TRACE("killed before change " + std::to_string(n));
        ProgramBed bed(true);
        bed.InstallTool();
        bed.releases.Publish(Newer);
        TestSupport::ScopedEnvironment kill;
        kill.Set("DOVRAKEL_TEST_KILL_AT_CHANGE", std::to_string(n));
        pid_t tool = Start(bed.ToolCommand(Newer, EndedProcessId()));
        int status = 0;
        ASSERT_EQ(::waitpid(tool, &status, 0), tool);
        kill.Set("DOVRAKEL_TEST_KILL_AT_CHANGE", std::nullopt);
        finished = WIFEXITED(status);
        if (finished) {
            ASSERT_GT(n, 1) << "the tool was never killed";
            EXPECT_EQ(WEXITSTATUS(status), 0) << bed.Log();
        } else {
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
        }

        EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "version"), 0);
        const std::string shown = ReadBytes(bed.data / "version");
        const bool isOld = shown.find(oldVersion) != std::string::npos;
        const bool isNew = shown == "Dovrakel release " + Newer + "\n";
        EXPECT_NE(isOld, isNew) << shown;
        if (isOld) {
            EXPECT_EQ(ReadBytes(bed.program / "old.txt"), "of the old version");
        }
        EXPECT_EQ(WaitForExit(Start(bed.ToolCommand(Newer, EndedProcessId()))), 0) << bed.Log();
        EXPECT_EQ(ReadBytes(bed.program / "dovrakel"), StandIn(Newer));
        EXPECT_FALSE(fs::exists(bed.program / "old.txt"));
        EXPECT_FALSE(fs::exists(bed.program / "updating"));
        for (const fs::directory_entry& entry : fs::directory_iterator(bed.program.Path().parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(bed.program.Path().filename().string() + ".staging-"),
                      std::string::npos)
                << entry.path();
    }
    EXPECT_TRUE(finished);
}

// "running" is made only as a plain file of its own: a link or a FIFO of
// that name refuses the run, and nothing is written where a link points.
TEST_F(ProgramUpdate, APlantedRunningFlagRefusesTheRun)
{
    struct Case {
        const char* name;
        std::function<void(const ProgramBed&, const TempFolder&)> plant;
        const char* message;
    };
    const Case cases[] = {
        {"a link to a file",
         [](const ProgramBed& bed, const TempFolder& victim) {
             fs::create_symlink(victim.Write("bashrc", "the victim's"), bed.program / "running");
         },
         " is a symbolic link"},
        {"a link to no file",
         [](const ProgramBed& bed, const TempFolder& victim) {
             fs::create_symlink(victim / "made", bed.program / "running");
         },
         " is a symbolic link"},
        {"a FIFO",
         [](const ProgramBed& bed, const TempFolder&) {
             ASSERT_EQ(::mkfifo((bed.program / "running").c_str(), 0644), 0);
         },
         " is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramBed bed(true);
        TempFolder victim;
        c.plant(bed, victim);
        const auto before = TestSupport::Tree(victim.Path());
        EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "out"), 1);
        EXPECT_EQ(ReadBytes(bed.data / "out"), "Refusing to run: " + bed.Folder() + "running" + c.message + "\n");
        EXPECT_EQ(TestSupport::Tree(victim.Path()), before);
    }
}

// A shared installation, read-only for the user who runs it: commands run
// without the flag, and the program says so once.
TEST_F(ProgramUpdate, AReadOnlyProgramFolderRunsWithoutTheRunningFlag)
{
    ProgramBed bed(true);
    bed.environment.Set("DOVRAKEL_TEST_UPDATE_ENDPOINT", std::nullopt);
    std::vector<std::string> command = {bed.program / "dovrakel", "-v"};
    if (::geteuid() == 0) {
        // The superuser writes anywhere: the command runs as nobody instead.
        fs::permissions(bed.program.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
        command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    } else {
        fs::permissions(bed.program.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_EQ(TestSupport::RunCommand(command, bed.data / "out"), 0);
    const std::string out = ReadBytes(bed.data / "out");
    const std::string said = "Could not create " + bed.Folder() + "running (Permission denied); running without it\n";
    EXPECT_EQ(out.find(said), 0u) << out;
    EXPECT_EQ(out.find(said, 1), std::string::npos) << out;
    EXPECT_NE(out.find(UpdateTestBed::CurrentVersion().ToString()), std::string::npos) << out;
    EXPECT_EQ(out.find("Internal Error"), std::string::npos) << out;
}

// The pending version is shown only when the file holds a version, and then
// in its own plain form.
TEST_F(ProgramUpdate, APendingVersionIsShownOnlyAsAVersion)
{
    const std::pair<std::string, std::string> cases[] = {
        {" 9.8.7.6\n", "A new Dovrakel version (9.8.7.6) is available. Run: Dovrakel --update\n"},
        {"\x1b]0;owned\x07 9.8", "The last update is incompleted. Try run Dovrakel update again.Dovrakel --update\n"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        ProgramBed bed(true);
        bed.environment.Set("DOVRAKEL_TEST_UPDATE_ENDPOINT", std::nullopt);
        bed.program.Write("needtoUpdate.txt", text);
        EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "out"), 0);
        const std::string out = ReadBytes(bed.data / "out");
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), shown.size())), shown) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
    }
}

// A release the tool must not install, as a hostile or broken endpoint
// serves it; the tool is started as the program starts it.
struct RefusedCase
{
    std::string name;
    std::function<void(Releases&)> publish;
    std::string announced; // the version the program found newer
    std::string refusal;   // why the tool refused, as it logs it
    std::string running = UpdateTestBed::CurrentVersion().ToString();
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedRelease : public ProgramUpdate, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedRelease, LeavesTheProgramFolderAsItWas)
{
    const RefusedCase& c = GetParam();
    ProgramBed bed;
    bed.InstallTool();
    c.publish(bed.releases);
    const auto before = TestSupport::Tree(bed.program.Path());
    EXPECT_EQ(WaitForExit(Start(bed.ToolCommand(c.announced, EndedProcessId(), c.running), bed.data / "out")), 1);
    EXPECT_EQ(TestSupport::Tree(bed.program.Path()), before);
    std::string refusal = c.refusal;
    if (std::size_t at = refusal.find('@'); at != std::string::npos)
        refusal.replace(at, 1, UpdateTestBed::PlatformKey());
    EXPECT_NE(bed.Log().find("[ERROR] RazaDavaverOdodevu: update failed: " + refusal), std::string::npos)
        << bed.Log();
    EXPECT_NE(ReadBytes(bed.data / "out").find("Update failed: " + refusal), std::string::npos)
        << ReadBytes(bed.data / "out");
}

// A package of the running platform key in a manifest that claims it for
// this platform, signed like a genuine one: only its record says otherwise.
void PublishForAnotherPlatform(Releases& r)
{
    const std::string package = TestSupport::Zip(
        {{"dovrakel", StandIn(Newer)},
         {"release.json", UpdateTestBed::ReleaseJson(*Version::TryParse(Newer), "windows-arm64",
                                                     AutoUpdaterModel::ReleaseRecord::ProgramProduct)}});
    const std::string url = r.server.Url("/dovrakelrelease/other-platform.zip");
    r.Publish(Newer, {}, UpdateTestBed::Manifest(Newer, {{UpdateTestBed::PlatformKey(), url,
                                                          UpdateTestBed::Sha256Hex(package),
                                                          UpdateTestBed::SignWithTestKey(package)}}));
    r.server.Route("/dovrakelrelease/other-platform.zip", {200, package});
}

INSTANTIATE_TEST_SUITE_P(
    ProgramUpdate, RefusedRelease,
    testing::Values(
        RefusedCase{"OneByteChanged",
                    [](Releases& r) {
                        LoopbackRoute tampered{200, r.Of(Newer).programPackage};
                        tampered.body[tampered.body.size() / 2] ^= 0x01;
                        r.Publish(Newer, tampered);
                    },
                    Newer, "Package verification failed: SHA-256 mismatch. Expected "},
        RefusedCase{"WrongSignature",
                    [](Releases& r) {
                        const std::string& manifest = r.Of(Newer).programManifest;
                        AutoUpdaterModel::VersionManifest m = AutoUpdaterModel::VersionManifest::Parse(manifest);
                        r.Publish(Newer, {},
                                  Edited(manifest, *m.Artifacts->at(UpdateTestBed::PlatformKey()).Signature,
                                         UpdateTestBed::SignWithTestKey("other bytes")));
                    },
                    Newer, "Package verification failed: Ed25519 signature verification failed."},
        RefusedCase{"BrokenHalfway",
                    [](Releases& r) {
                        LoopbackRoute broken;
                        broken.breakAfter = r.Of(Newer).programPackage.size() / 2;
                        r.Publish(Newer, broken);
                    },
                    Newer, "Could not download the package: "},
        RefusedCase{"OtherVersionAnnounced", [](Releases& r) { r.Publish(Newer); }, Newest,
                    "The manifest names version '" + Newer + "', not the announced " + Newest},
        // The manifest's text reaches the terminal and the log written out.
        RefusedCase{"ManifestVersionWithAnEscape",
                    [](Releases& r) {
                        r.Publish(Newer, {}, Edited(r.Of(Newer).programManifest, "\"" + Newer + "\"",
                                                    "\"" + Newer + "\\u001b[2J\""));
                    },
                    Newer, "The manifest names version '" + Newer + "\\x1b[2J', not the announced " + Newer},
        // The manifest of an older release, edited to claim a newer version.
        RefusedCase{"NewerVersionAnnouncedForAnOlderPackage",
                    [](Releases& r) {
                        r.Publish(Older, {}, Edited(r.Of(Older).programManifest, Older, Newest));
                    },
                    Newest, "Package verification failed: The package holds version " + Older
                                + ", but the manifest names " + Newest},
        RefusedCase{"PackageOfAnotherVersion",
                    [](Releases& r) { r.Publish(Newer, {}, Edited(r.Of(Newer).programManifest, Newer, Newest)); },
                    Newest, "Package verification failed: The package holds version " + Newer
                                + ", but the manifest names " + Newest},
        // The genuine manifest and package of an older release, replayed.
        RefusedCase{"ReplayedOldManifest", [](Releases& r) { r.Publish(Older); }, Older,
                    "Package verification failed: The package holds version " + Older
                        + ", which is not newer than the installed " + UpdateTestBed::CurrentVersion().ToString()},
        RefusedCase{"PackageForAnotherPlatform", PublishForAnotherPlatform, Newer,
                    "Package verification failed: The package is for 'windows-arm64', not for '@'"},
        // The release's own updater-tool manifest as the program's: the same
        // version, platform and signing key, another product.
        RefusedCase{"TheUpdaterToolsPackage", [](Releases& r) { r.Publish(Newer, {}, r.Of(Newer).toolManifest); },
                    Newer, "Package verification failed: The package holds 'RazaDavaverOdodevu', not 'dovrakel'"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The updater-tool manifest of the installed tool's release, edited to
// claim version 99: the program refuses to install its package again, with
// a record that would say 99 and keep that tool against every later release.
TEST_F(ProgramUpdate, AToolManifestClaiming99IsRefused)
{
    ProgramBed bed(true);
    Releases& releases = bed.releases;
    releases.Publish(Newer);
    AutoUpdaterHelp::AutoUpdaterSite site;
    site.programFolder = bed.Folder();
    site.currentVersion = UpdateTestBed::CurrentVersion();
    site.policy.allowLoopbackHttp = true;
    site.out = std::make_shared<Plinthos::StringTextWriter>();
    site.releaseKey = UpdateTestBed::TestKey();
    ASSERT_EQ(AutoUpdaterHelp::AutoUpdater(site).VerifyUpdateOfAutoUpdater(
                  releases.server.Url("/dovrakelrelease/autoupdater.json"), nullptr),
              std::nullopt);
    releases.server.Route("/dovrakelrelease/autoupdater.json",
                          {200, Edited(releases.Of(Newer).toolManifest, Newer, "99.0.0.0")});
    // The check's own state files (the daily stamp, the pending version)
    // are the only files the command may change.
    auto tree = [&bed] {
        auto files = Snapshot(bed.program.Path());
        files.erase("LastVerificationVersion");
        files.erase("needtoUpdate.txt");
        return files;
    };
    const auto before = tree();

    EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-u", "--code"}, bed.data / "out"), 1);
    const std::string refusal = "AutoUpdater package verification failed: The package holds version " + Newer
                                + ", but the manifest names 99.0.0.0";
    EXPECT_EQ(ReadBytes(bed.data / "out"),
              "Updating Dovrakel to version " + Newer + "...\nCould not prepare the updater: " + refusal + "\n");
    EXPECT_EQ(tree(), before);
    EXPECT_NE(bed.Log().find("[ERROR] " + refusal + "\r\n"), std::string::npos) << bed.Log();
}

struct ArgumentCase
{
    std::string name;
    std::function<void(std::vector<std::string>&)> spoil;
    friend void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedArguments : public ProgramUpdate, public testing::WithParamInterface<ArgumentCase>
{
};

TEST_P(RefusedArguments, ChangeNothing)
{
    ProgramBed bed;
    bed.InstallTool();
    bed.releases.Publish(Newer);
    std::vector<std::string> command = bed.ToolCommand(Newer, EndedProcessId());
    GetParam().spoil(command);
    const auto before = TestSupport::Tree(bed.program.Path());
    const std::size_t requests = bed.releases.server.Requests().size();
    EXPECT_EQ(WaitForExit(Start(command)), 1);
    EXPECT_EQ(TestSupport::Tree(bed.program.Path()), before);
    EXPECT_EQ(bed.releases.server.Requests().size(), requests);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramUpdate, RefusedArguments,
    testing::Values(ArgumentCase{"SevenValues", [](std::vector<std::string>& c) { c.pop_back(); }},
                    ArgumentCase{"RelativeFolder", [](std::vector<std::string>& c) { c[4] = "program/"; }},
                    ArgumentCase{"MissingFolder", [](std::vector<std::string>& c) { c[4] += "missing/"; }},
                    ArgumentCase{"ProcessIdNotANumber", [](std::vector<std::string>& c) { c[7] = "12a"; }},
                    ArgumentCase{"NotHttp",
                                 [](std::vector<std::string>& c) { c[3] = "file:///etc/passwd"; }},
                    ArgumentCase{"AnotherProgramsFolder", [](std::vector<std::string>& c) { c[4] = "/tmp/"; }}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

} // namespace
