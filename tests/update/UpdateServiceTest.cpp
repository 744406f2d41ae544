#include "foundation/ConsoleUtility.h"
#include "foundation/StringTextWriter.h"
#include "shell/DovrakelExecutionContext.h"
#include "update/BuildSettings.h"
#include "update/DovrakelUpdateService.h"

#include "RawHttpServer.h"
#include "UpdateTestBed.h"
#include "support/Command.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using AutoUpdaterModel::UpdateCheckResult;
using AutoUpdaterModel::Version;
using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Update::DovrakelUpdateService;
using Plinthos::ConsoleUtility;

// A context of the update command or of another one, in a program folder.
DovrakelExecutionContext ContextIn(const TestSupport::TempFolder& program, bool update, bool code)
{
    DovrakelExecutionContext context;
    context.DovrakelFolder = program.Path().string() + "/";
    context.Update = update;
    context.Code = code;
    return context;
}

// Counts the calls; answers as told.
struct FakeGateway : Dovrakel::Update::IDovrakelUpdaterGateway
{
    UpdateCheckResult HasNewVersion(const std::string&, std::chrono::system_clock::duration,
                                    std::optional<std::chrono::milliseconds>) override
    {
        ++calls;
        return check;
    }
    std::optional<std::string> VerifyUpdateOfAutoUpdater(const std::string&,
                                                         const std::function<void(int)>& progress) override
    {
        ++calls;
        progressGiven = static_cast<bool>(progress);
        if (failPreparation)
            throw std::runtime_error("the package download broke off");
        return std::nullopt;
    }
    std::optional<std::string> Update(const Version&, const std::string&, const std::string&, bool) override
    {
        ++calls;
        return std::nullopt;
    }
    UpdateCheckResult check;
    bool failPreparation = false;
    bool progressGiven = false;
    int calls = 0;
};

TEST(DovrakelUpdateService, WithABlankEndpointAsksNothing)
{
    for (bool update : {false, true}) {
        for (bool code : {false, true}) {
            SCOPED_TRACE(testing::Message() << (update ? "update" : "notice") << (code ? ", from code" : ""));
            auto gateway = std::make_shared<FakeGateway>();
            auto out = std::make_shared<Plinthos::StringTextWriter>();
            DovrakelUpdateService service(out, " ", gateway);
            TestSupport::TempFolder program;
            program.Write("needtoUpdate.txt", "9.9");
            DovrakelExecutionContext context = ContextIn(program, update, code);
            EXPECT_TRUE(service.CheckUpdate(context).IsSuccess);
            EXPECT_TRUE((update ? service.Update(context) : service.NotifyPendingUpdate(context)).IsSuccess);
            EXPECT_EQ(gateway->calls, 0);
            EXPECT_EQ(context.ExitCode, 0);
            EXPECT_EQ(out->Text(), update ? "Auto update of Dovrakel is not available yet\n"
                                          : std::string("A new Dovrakel version (9.9) is available. ")
                                                + (code ? "" : "Run: Dovrakel --update") + "\n");
        }
    }
    EXPECT_EQ(DovrakelUpdateService().Endpoint(), Dovrakel::Update::BuildSettings::UpdateEndpoint());
}

TEST(DovrakelUpdateService, AFailingPreparationIsAFailureThatEndsWithCode1)
{
    auto gateway = std::make_shared<FakeGateway>();
    gateway->check.NewVersion = UpdateTestBed::RevisionsUp(1);
    gateway->failPreparation = true;
    auto out = std::make_shared<Plinthos::StringTextWriter>();
    DovrakelUpdateService service(out, "https://releases.example.org", gateway);
    TestSupport::TempFolder program;
    program.Write("running", "");
    DovrakelExecutionContext context = ContextIn(program, true, true);
    Plinthos::VuskResult result = service.Update(context);
    EXPECT_FALSE(result.IsSuccess);
    EXPECT_EQ(result.MessageOrEmpty(), "Failed to run update flow");
    ASSERT_NE(result.Exception, nullptr);
    EXPECT_EQ(context.ExitCode, 1);
    EXPECT_FALSE(fs::exists(program / "running"));
    EXPECT_FALSE(gateway->progressGiven); // --code shows no progress
    EXPECT_EQ(out->Text(), "Updating Dovrakel to version " + UpdateTestBed::RevisionsUp(1).ToString() + "...\n");
}

// The real update client against the loopback endpoint, in the bed's folder.
struct ClientBed : UpdateTestBed::Bed {
    DovrakelUpdateService Service(const std::string& endpoint, AutoUpdaterHelp::AutoUpdaterSite site,
                                  std::chrono::milliseconds dailyCheckTime = DovrakelUpdateService::DailyCheckTime)
    {
        return DovrakelUpdateService(console, endpoint, std::make_shared<Dovrakel::Update::AutoUpdaterGateway>(site),
                                     dailyCheckTime);
    }
};

// Nothing of it is left, and it is no fault of the program: nothing goes
// to the exception report.
TEST(DovrakelUpdateService, AToolDownloadBrokenOffFailsThePreparation)
{
    ClientBed bed;
    bed.PublishProgram(UpdateTestBed::RevisionsUp(1).ToString());
    const std::string package =
        UpdateTestBed::ToolPackage(UpdateTestBed::RevisionsUp(1), UpdateTestBed::StubTool + std::string(20000, '#'));
    bed.PublishTool(UpdateTestBed::RevisionsUp(1), package, {.body = package, .breakAfter = package.size() / 2});
    DovrakelUpdateService service = bed.Service(bed.server.Url(""), bed.Site());
    DovrakelExecutionContext context = ContextIn(bed.program, true, true);
    ASSERT_TRUE(service.CheckUpdate(context).IsSuccess);
    Plinthos::VuskResult result = service.Update(context);
    EXPECT_EQ(result.Exception, nullptr);
    EXPECT_EQ(context.ExitCode, 1);
    EXPECT_NE(bed.console->Text().find("\nCould not prepare the updater: The AutoUpdater package could not be "
                                       "downloaded: "),
              std::string::npos)
        << bed.console->Text();
    EXPECT_FALSE(fs::exists(bed.UpdaterFolder() + "/Repository/autoupdater.zip"));
}

// A server that cannot prove who it is: not a network that is down.
TEST(DovrakelUpdateService, AnUnverifiedCertificateIsNamed)
{
    TestSupport::TestCertificates certificates;
    const std::string refused = "The server's certificate could not be verified\n";
    const std::string updating = "Updating Dovrakel to version " + UpdateTestBed::RevisionsUp(1).ToString() + "...\n";
    for (bool announced : {false, true}) {
        ClientBed bed;
        TestSupport::LoopbackServer server(certificates);
        AutoUpdaterHelp::AutoUpdaterSite site = bed.Site();
        site.policy.caFile = certificates.OtherCaFile();
        DovrakelUpdateService service = bed.Service(server.Url(""), site);
        DovrakelExecutionContext context = ContextIn(bed.program, true, true);
        if (announced)  // the check found the version: the updater's manifest is next
            context.PendingVersion = UpdateTestBed::RevisionsUp(1).ToString();
        else
            ASSERT_TRUE(service.CheckUpdate(context).IsSuccess);
        EXPECT_EQ(service.Update(context).Exception, nullptr);
        EXPECT_EQ(context.ExitCode, 1);
        EXPECT_EQ(bed.console->Text(), announced ? updating + "Could not prepare the updater: " + refused
                                                 : "Could not check for updates: " + refused);
        // The transport's reason is in the log.
        const std::string logged = "[ERROR] The certificate of the server of " + server.Url("") + "/dovrakelrelease/" +
                                   (announced ? "autoupdater" : "version") + ".json could not be verified: ";
        const std::string log = bed.Log();
        const std::size_t at = log.find(logged);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(log.substr(at + logged.size(), 1), "\r") << log;
        EXPECT_TRUE(server.Requests().empty());
    }
}

// However slow the endpoint, a command other than the update waits for it
// no longer than the daily check's time.
TEST(DovrakelUpdateService, TheDailyCheckEndsInItsTime)
{
    EXPECT_EQ(DovrakelUpdateService::DailyCheckTime, std::chrono::seconds(10));
    ClientBed bed;
    UpdateTestBed::RawHttpServer slow;
    slow.Route("HEAD", UpdateTestBed::ProgramManifestPath, "HTTP/1.1 200 OK");
    slow.Hold(UpdateTestBed::ProgramManifestPath);
    AutoUpdaterHelp::AutoUpdaterSite site = bed.Site();
    site.probeTimeout = std::chrono::seconds(20);
    DovrakelUpdateService service = bed.Service(slow.Url(""), site, std::chrono::milliseconds(500));
    DovrakelExecutionContext context = ContextIn(bed.program, false, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(service.CheckUpdate(context).IsSuccess);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    slow.Release(UpdateTestBed::ProgramManifestPath);
}

struct ProgressCase
{
    std::string name;
    std::vector<int> reports;
    std::vector<std::pair<int, bool>> bars; // percentage, redrawn
    bool endsLine;
};

void PrintTo(const ProgressCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgressNotifier : public testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressNotifier, DrawsEachNewPercentageOnce)
{
    auto out = std::make_shared<Plinthos::StringTextWriter>(true);
    DovrakelUpdateService service(out, "", std::make_shared<FakeGateway>());
    DovrakelExecutionContext context;
    std::function<void(int)> notify = service.BuildProgressNotifier(context);
    for (int report : GetParam().reports)
        notify(report);
    std::string expected = "Preparing updater: ";
    for (auto [percent, redrawn] : GetParam().bars)
        expected += ConsoleUtility::ProgressBarText(percent, redrawn, true);
    if (GetParam().endsLine)
        expected += "\n";
    EXPECT_EQ(out->Text(), expected);
    context.Code = true;
    EXPECT_FALSE(service.BuildProgressNotifier(context));
}

INSTANTIATE_TEST_SUITE_P(
    DovrakelUpdateService, ProgressNotifier,
    testing::Values(ProgressCase{"RepeatsIgnored", {5, 5, 7}, {{5, false}, {7, true}}, false},
                    ProgressCase{"AboveHundred", {120}, {{100, false}}, true},
                    ProgressCase{"BelowZero", {-3}, {{0, false}}, false},
                    ProgressCase{"ToTheEnd", {0, 50, 100, 100}, {{0, false}, {50, true}, {100, true}}, true}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

// The test-hooks twin run as an installed program against a loopback endpoint.
enum class Endpoint { Blank, Live, Closed };

struct CommandCase
{
    std::string name;
    Endpoint endpoint;
    std::string published;                 // the program manifest's version; empty: none
    bool toolPublished;
    std::optional<std::string> flag;       // "needtoUpdate.txt" before the run
    std::optional<std::chrono::hours> stampAge;
    std::vector<std::string> arguments;
    std::string printed;
    std::optional<std::string> flagAfter;
    int exitCode;
    bool launched;
    int checks; // downloads of the program manifest
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateCommand : public testing::TestWithParam<CommandCase>
{
};

std::string ClosedOrigin()
{
    TestSupport::LoopbackServer gone;
    return gone.Url("");
}

TEST_P(UpdateCommand, PrintsItsLinesAndEndsWithItsCode)
{
    const CommandCase& c = GetParam();
    UpdateTestBed::Bed bed;
    const std::string program = bed.program / "dovrakel";
    fs::copy_file(DOVRAKEL_TESTHOOKS_EXECUTABLE, program);
    bed.environment.Set("DOVRAKEL_TEST_CA_FILE", std::nullopt);
    bed.environment.Set("DOVRAKEL_TEST_UPDATE_ENDPOINT",
                        c.endpoint == Endpoint::Blank  ? std::nullopt
                        : c.endpoint == Endpoint::Live ? std::optional(bed.server.Url(""))
                                                       : std::optional(ClosedOrigin()));
    if (!c.published.empty())
        bed.PublishProgram(c.published);
    if (c.toolPublished)
        bed.PublishTool(UpdateTestBed::RevisionsUp(1));
    if (c.flag)
        bed.program.Write("needtoUpdate.txt", *c.flag);
    if (c.stampAge) {
        std::time_t stamp = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - *c.stampAge);
        std::tm utc{};
        ::gmtime_r(&stamp, &utc);
        char text[64];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.0000000Z", &utc);
        bed.program.Write("LastVerificationVersion", text);
    }

    std::vector<std::string> command = {program};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(TestSupport::RunCommand(command, bed.data / "out"), c.exitCode);
    EXPECT_EQ(TestSupport::ReadBytes(bed.data / "out"), c.printed);
    const std::string flag = bed.program / "needtoUpdate.txt";
    EXPECT_EQ(fs::exists(flag) ? std::optional(TestSupport::ReadBytes(flag)) : std::nullopt, c.flagAfter);
    EXPECT_FALSE(fs::exists(bed.program / "running"));
    int checks = 0;
    for (const TestSupport::LoggedRequest& request : bed.server.Requests())
        checks += request.method == "GET" && request.path == UpdateTestBed::ProgramManifestPath;
    EXPECT_EQ(checks, c.checks);
    if (c.launched) {
        std::optional<std::string> arguments = UpdateTestBed::WaitForFile(bed.UpdaterFolder() + "/launched");
        ASSERT_TRUE(arguments);
        std::vector<std::string> lines = UpdateTestBed::Lines(*arguments);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[1], UpdateTestBed::RevisionsUp(1).ToString());
        EXPECT_EQ(lines[3], bed.Folder());
        EXPECT_EQ(lines[7], "0");
    } else {
        EXPECT_FALSE(fs::exists(bed.UpdaterFolder() + "/launched"));
    }
}

const std::string Current = UpdateTestBed::CurrentVersion().ToString();
const std::string OneUp = UpdateTestBed::RevisionsUp(1).ToString();
const std::string VersionLine = "Dovrakel version " + Current + "\n";
const std::string Unreachable =
    "Could not check for updates: The manifest endpoint is not reachable. Check internet connection or firewall.\n";
const std::string Updating = "Updating Dovrakel to version " + OneUp + "...\n";
const std::string Installed = "Unzipping the newest program files... done\nBacking up old program files... done\n"
                              "Installing new files... done\nUpdate is complete\n";
const std::string Started = "Update started. Dovrakel will now close so the new version can be installed.\n";

INSTANTIATE_TEST_SUITE_P(
    DovrakelUpdateService, UpdateCommand,
    testing::Values(
        CommandCase{"BlankEndpoint", Endpoint::Blank, OneUp, true, std::nullopt, std::nullopt, {"-u"},
                    "Auto update of Dovrakel is not available yet\n", std::nullopt, 0, false, 0},
        CommandCase{"UpToDate", Endpoint::Live, Current, false, "0.1", std::chrono::hours(1), {"-u"},
                    "Dovrakel is already up to date.\n", std::nullopt, 0, false, 2},
        CommandCase{"Unreachable", Endpoint::Closed, "", false, OneUp, std::nullopt, {"-u"}, Unreachable + Unreachable,
                    OneUp, 1, false, 0},
        CommandCase{"UnreachableWithCode", Endpoint::Closed, "", false, std::nullopt, std::nullopt, {"-u", "--code"},
                    Unreachable, std::nullopt, 1, false, 0},
        CommandCase{"NoticeOnTheDaysFirstRun", Endpoint::Live, OneUp, false, std::nullopt, std::nullopt, {"-v"},
                    VersionLine + "A new Dovrakel version (" + OneUp + ") is available. Run: Dovrakel --update\n",
                    OneUp, 0, false, 1},
        CommandCase{"NoNoticeAnHourLater", Endpoint::Live, OneUp, false, OneUp, std::chrono::hours(1), {"-v"},
                    VersionLine, std::nullopt, 0, false, 0},
        CommandCase{"BlankFlagWithAFailedCheck", Endpoint::Closed, "", false, "  ", std::nullopt, {"-v"},
                    VersionLine + "The last update is incompleted. Try run Dovrakel update again.Dovrakel --update\n",
                    "  ", 0, false, 0},
        CommandCase{"UpdaterThatCannotBePrepared", Endpoint::Live, OneUp, false, std::nullopt, std::nullopt, {"-u"},
                    Updating + "\nCould not prepare the updater: The AutoUpdater manifest endpoint is not reachable. "
                               "Check internet connection or firewall.\n",
                    OneUp, 1, false, 1},
        CommandCase{"Started", Endpoint::Live, OneUp, true, std::nullopt, std::chrono::hours(1), {"-u"},
                    Updating + "Preparing updater: " + ConsoleUtility::ProgressBarText(100, false, false) + "\n"
                        + Installed + "\n" + Started,
                    std::nullopt, 0, true, 1},
        CommandCase{"StartedWithCode", Endpoint::Live, OneUp, true, std::nullopt, std::nullopt, {"-u", "--code"},
                    Updating + Installed + Started, std::nullopt, 0, true, 1}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

} // namespace
