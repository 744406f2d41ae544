// The whole update of the program folder: the packaging command makes a
// release signed with the published Ed25519 test key, a loopback endpoint
// serves it, and the test-hooks program and updater tool do the rest.

#include "update/Services.h"
#include "update/Verifier.h"

#include "UpdateTestBed.h"
#include "support/Command.h"
#include "support/FolderTree.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <csignal>
#include <filesystem>
#include <set>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::LoopbackRoute;
using TestSupport::ReadBytes;
using TestSupport::TempFolder;

constexpr auto Patience = std::chrono::seconds(30);

pid_t Start(const std::vector<std::string>& arguments)
{
    return TestSupport::StartCommand(arguments);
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

// One release, made once for all tests by the packaging command, and the
// loopback endpoint that serves it.
struct Release
{
    Release()
    {
        key.Write("release.pem", "-----BEGIN PRIVATE KEY-----\n"
                                 "MC4CAQAwBQYDK2VwBCIEIJ1hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn9g\n"
                                 "-----END PRIVATE KEY-----\n");
        key.Write("release.pub.pem", "-----BEGIN PUBLIC KEY-----\n"
                                     "MCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
                                     "-----END PUBLIC KEY-----\n");
        packaged = TestSupport::RunCommand({DOVRAKEL_PACKAGE_COMMAND, "--build", DOVRAKEL_BINARY_DIR, "--key",
                                            key / "release.pem", "--base-url", server.Url("/dovrakelrelease"),
                                            "--output", output.Path().string(), "--version", version,
                                            "--program", DOVRAKEL_TESTHOOKS_EXECUTABLE, "--updater",
                                            DOVRAKEL_UPDATER_TESTHOOKS_EXECUTABLE},
                                           key / "packaging.out");
        programPackage = ReadBytes(output / ProgramPackageName());
        programManifest = ReadBytes(output / "version.json");
    }

    static std::string ProgramPackageName() { return "dovrakel-" + version + "-" + UpdateTestBed::PlatformKey() + ".zip"; }

    // Everything as made; the program package or its manifest may be replaced.
    void Publish(LoopbackRoute package = {}, const std::string& manifest = "")
    {
        server.Route("/dovrakelrelease/version.json", {200, manifest.empty() ? programManifest : manifest});
        server.Route("/dovrakelrelease/autoupdater.json", {200, ReadBytes(output / "autoupdater.json")});
        server.Route("/dovrakelrelease/autoupdater.zip", {200, ReadBytes(output / "autoupdater.zip")});
        if (package.body.empty())
            package.body = programPackage;
        server.Route("/dovrakelrelease/" + ProgramPackageName(), package);
    }

    inline static const std::string version = UpdateTestBed::RevisionsUp(1).ToString();
    TempFolder key, output;
    TestSupport::LoopbackServer server;
    int packaged = -1;
    std::string programPackage, programManifest;
};

Release& TheRelease()
{
    static Release release;
    return release;
}

// A program folder holding the test-hooks program as "dovrakel", an old
// file and an old resource, with a log folder of its own.
struct ProgramBed
{
    ProgramBed()
    {
        environment.Set("XDG_DATA_HOME", data.Path().string());
        environment.Set("DOVRAKEL_TEST_UPDATE_ENDPOINT", release.server.Url(""));
        fs::copy_file(DOVRAKEL_TESTHOOKS_EXECUTABLE, program / "dovrakel");
        program.Write("old.txt", "of the old version");
        program.Write("templateChartJSON5.txt", "an old template");
    }

    // The tool in its place, as the program installs it.
    void InstallTool() const
    {
        fs::create_directories(program / "AutoUpdater");
        fs::copy_file(DOVRAKEL_UPDATER_TESTHOOKS_EXECUTABLE, program / "AutoUpdater/RazaDavaverOdodevu");
    }

    std::vector<std::string> ToolCommand(const std::string& announced, const std::string& processId) const
    {
        return {program / "AutoUpdater/RazaDavaverOdodevu", UpdateTestBed::CurrentVersion().ToString(), announced,
                release.server.Url("/dovrakelrelease/version.json"), Folder(), "", "Dovrakel", processId, "0"};
    }

    std::string Folder() const { return program.Path().string() + "/"; }
    std::string Log() const { return ReadBytes(data.Path() / "Dovrakel" / "updater.log"); }

    // The log once the tool wrote its last line (at most 30 s).
    std::string FinalLog() const
    {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string log = Log();
            if (log.find("RazaDavaverOdodevu: Dovrakel updated to") != std::string::npos
                || log.find("[ERROR] RazaDavaverOdodevu") != std::string::npos)
                return log;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Log();
    }

    Release& release = TheRelease();
    TempFolder program, data;
    TestSupport::ScopedEnvironment environment;
};

class ProgramUpdate : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(TheRelease().packaged, 0) << ReadBytes(TheRelease().key / "packaging.out"); }
};

TEST_F(ProgramUpdate, ThePackagesHoldWhatTheyShouldAndAreSigned)
{
    Release& release = TheRelease();
    std::set<std::string> expected = {"dovrakel", "Abs", "HenkeASF", "Test", "templateChartJSON5.txt",
                                      "Dovrakel manual.pdf"};
    EXPECT_EQ(TopLevelNames(release.programPackage), expected);
    EXPECT_EQ(TopLevelNames(ReadBytes(release.output / "autoupdater.zip")),
              std::set<std::string>{"RazaDavaverOdodevu"});

    for (const auto& [manifest, package] : {std::pair{"version.json", Release::ProgramPackageName()},
                                            std::pair{"autoupdater.json", std::string("autoupdater.zip")}}) {
        SCOPED_TRACE(manifest);
        AutoUpdaterModel::VersionManifest read = AutoUpdaterModel::VersionManifest::Parse(ReadBytes(release.output / manifest));
        EXPECT_EQ(read.Version, Release::version);
        const AutoUpdaterModel::ArtifactInfo& artifact = read.Artifacts->at(UpdateTestBed::PlatformKey());
        EXPECT_EQ(artifact.Url, release.server.Url("/dovrakelrelease/" + package));
        EXPECT_EQ(AutoUpdaterModel::Verifier::VerifyWithKey(release.output / package, *artifact.Sha256,
                                                            *artifact.Signature, UpdateTestBed::TestKey()),
                  std::nullopt);

        unsigned char signature[64];
        std::size_t length = 0;
        ASSERT_EQ(sodium_base642bin(signature, sizeof signature, artifact.Signature->data(), artifact.Signature->size(),
                                    nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
                  0);
        std::string signatureFile = release.key.Write(package + ".sig", std::string(reinterpret_cast<char*>(signature), length));
        EXPECT_EQ(TestSupport::RunCommand({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                           release.key / "release.pub.pem", "-rawin", "-in", release.output / package,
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
    EXPECT_FALSE(contains(std::string(DOVRAKEL_BINARY_DIR) + "/bin/RazaDavaverOdodevu", "DOVRAKEL_TEST_"));
    EXPECT_TRUE(contains(DOVRAKEL_UPDATER_TESTHOOKS_EXECUTABLE, "DOVRAKEL_TEST_CA_FILE"));
}

// The key is refused where it would be published or could be committed.
TEST_F(ProgramUpdate, TheKeyMayNotLieInTheOutputOrARepository)
{
    TempFolder output, repository;
    fs::create_directories(repository / ".git");
    for (const std::string& key : {output / "release.pem", repository / "keys/release.pem"}) {
        SCOPED_TRACE(key);
        fs::create_directories(fs::path(key).parent_path());
        fs::copy_file(TheRelease().key / "release.pem", key);
        EXPECT_EQ(TestSupport::RunCommand({DOVRAKEL_PACKAGE_COMMAND, "--build", DOVRAKEL_BINARY_DIR, "--key", key,
                                           "--base-url", "https://example.org/r", "--output", output.Path().string()}),
                  1);
        EXPECT_FALSE(fs::exists(output / "version.json"));
    }
}

TEST_F(ProgramUpdate, TheUpdateCommandReplacesTheProgramFolder)
{
    ProgramBed bed;
    bed.release.Publish();
    ASSERT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-u"}, bed.data / "out"), 0)
        << ReadBytes(bed.data / "out");
    std::string log = bed.FinalLog();
    ASSERT_NE(log.find("[INFO] RazaDavaverOdodevu: Dovrakel updated to " + Release::version), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] Update: launched RazaDavaverOdodevu"), std::string::npos);
    EXPECT_NE(log.find("[INFO] RazaDavaverOdodevu: waiting for process"), std::string::npos);
    EXPECT_NE(log.find("[INFO] RazaDavaverOdodevu: package verification passed"), std::string::npos);

    // What the install should leave: the package's files, with an
    // executable program, beside the tool's folder and the state files.
    TempFolder expected;
    ASSERT_EQ(AutoUpdaterModel::Services::SafeExtract("package", bed.release.programPackage, expected.Path()),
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
    bed.release.Publish();
    const std::size_t requests = bed.release.server.Requests().size();
    pid_t program = Start({"sleep", "30"});
    pid_t tool = Start(bed.ToolCommand(Release::version, std::to_string(program)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(bed.program / "updating"));
    EXPECT_EQ(bed.release.server.Requests().size(), requests);
    EXPECT_EQ(ReadBytes(bed.program / "old.txt"), "of the old version");
    ::kill(program, SIGTERM);
    WaitForExit(program);
    EXPECT_EQ(WaitForExit(tool), 0) << bed.Log();
    EXPECT_FALSE(fs::exists(bed.program / "old.txt"));
}

TEST_F(ProgramUpdate, WhileTheToolWorksTheProgramStaysSilent)
{
    ProgramBed bed;
    bed.InstallTool();
    LoopbackRoute heldBack;
    heldBack.delay = std::chrono::seconds(3);
    bed.release.Publish(heldBack);
    pid_t tool = Start(bed.ToolCommand(Release::version, EndedProcessId()));
    // The flag is made first and then given the id.
    std::string flag;
    for (auto deadline = std::chrono::steady_clock::now() + Patience;
         flag.empty() && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        flag = ReadBytes(bed.program / "updating");
    EXPECT_EQ(flag, std::to_string(tool));
    EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "out"), 0);
    EXPECT_EQ(ReadBytes(bed.data / "out"), "");
    EXPECT_EQ(WaitForExit(tool), 0) << bed.Log();
    EXPECT_FALSE(fs::exists(bed.program / "updating"));
}

// A flag left by a tool that is gone no longer silences the program.
TEST_F(ProgramUpdate, AStaleUpdatingFlagIsRemoved)
{
    ProgramBed bed;
    bed.program.Write("updating", EndedProcessId());
    EXPECT_EQ(TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "out"), 0);
    EXPECT_NE(ReadBytes(bed.data / "out"), "");
    EXPECT_FALSE(fs::exists(bed.program / "updating"));

    bed.program.Write("updating", "no id");
    TestSupport::RunCommand({bed.program / "dovrakel", "-v"}, bed.data / "again");
    EXPECT_EQ(ReadBytes(bed.data / "again"), "");
    EXPECT_TRUE(fs::exists(bed.program / "updating"));
}

struct FailureCase
{
    std::string name;
    std::function<void(Release&)> publish;
    std::string announced = Release::version;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class FailedUpdate : public ProgramUpdate, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailedUpdate, LeavesTheProgramFolderAsItWas)
{
    ProgramBed bed;
    bed.InstallTool();
    GetParam().publish(bed.release);
    const auto before = TestSupport::Tree(bed.program.Path());
    EXPECT_EQ(WaitForExit(Start(bed.ToolCommand(GetParam().announced, EndedProcessId()))), 1);
    EXPECT_EQ(TestSupport::Tree(bed.program.Path()), before);
    EXPECT_NE(bed.Log().find("[ERROR] RazaDavaverOdodevu: update failed: "), std::string::npos) << bed.Log();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramUpdate, FailedUpdate,
    testing::Values(
        FailureCase{"OneByteChanged",
                    [](Release& r) {
                        LoopbackRoute tampered{200, r.programPackage};
                        tampered.body[tampered.body.size() / 2] ^= 0x01;
                        r.Publish(tampered);
                    }},
        FailureCase{"WrongSignature",
                    [](Release& r) {
                        AutoUpdaterModel::VersionManifest m = AutoUpdaterModel::VersionManifest::Parse(r.programManifest);
                        std::string manifest = r.programManifest;
                        const std::string& signature = *m.Artifacts->at(UpdateTestBed::PlatformKey()).Signature;
                        manifest.replace(manifest.find(signature), signature.size(),
                                         UpdateTestBed::SignWithTestKey("other bytes"));
                        r.Publish({}, manifest);
                    }},
        FailureCase{"BrokenHalfway",
                    [](Release& r) {
                        LoopbackRoute broken;
                        broken.breakAfter = r.programPackage.size() / 2;
                        r.Publish(broken);
                    }},
        FailureCase{"OtherVersionAnnounced", [](Release& r) { r.Publish(); },
                    UpdateTestBed::RevisionsUp(2).ToString()}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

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
    bed.release.Publish();
    std::vector<std::string> command = bed.ToolCommand(Release::version, EndedProcessId());
    GetParam().spoil(command);
    const auto before = TestSupport::Tree(bed.program.Path());
    const std::size_t requests = bed.release.server.Requests().size();
    EXPECT_EQ(WaitForExit(Start(command)), 1);
    EXPECT_EQ(TestSupport::Tree(bed.program.Path()), before);
    EXPECT_EQ(bed.release.server.Requests().size(), requests);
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
