/*
 * Runs the updater's version check against a loopback HTTP server in a fresh test bed. One call
 * first probes the endpoint with HEAD, then lets the stamp file decide whether a check is due, and
 * only then fetches the manifest with GET and compares its version with the running one. The tests
 * read this path from the server's request log, the result, the update log and the stamp. A stamp
 * younger than the interval makes a call end quietly without a new version, and a blank address
 * ends before the probe.
 */
#include "update/AutoUpdater.h"

#include "UpdateTestBed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <utime.h>

namespace {

namespace fs = std::filesystem;
using AutoUpdaterHelp::AutoUpdater;
using AutoUpdaterHelp::Connectivity;
using TestSupport::LoopbackRoute;
using UpdateTestBed::Bed;
using Clock = std::chrono::system_clock;

const std::string Unreachable = "The manifest endpoint is not reachable. Check internet connection or firewall.";
const std::string MissingFields = "Manifest is missing required fields ('version', 'artifacts')";

// An address on the loopback interface that nothing listens on.
std::string ClosedAddress()
{
    TestSupport::LoopbackServer gone;
    return gone.Url(UpdateTestBed::ProgramManifestPath);
}

// Joins the logged requests in order, with a range in brackets, so a refused HEAD followed by a
// one-byte GET reads "HEAD GET[bytes=0-0]".
std::string Methods(const TestSupport::LoopbackServer& server)
{
    std::string methods;
    for (const TestSupport::LoggedRequest& request : server.Requests())
        methods += (methods.empty() ? "" : " ") + request.method + (request.range.empty() ? "" : "[" + request.range + "]");
    return methods;
}

struct ProbeCase
{
    std::string name;
    LoopbackRoute route;
    bool reachable;
    std::string requests;
};

void PrintTo(const ProbeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Probe : public testing::TestWithParam<ProbeCase>
{
};

TEST_P(Probe, AsksForTheHeadersOnly)
{
    TestSupport::LoopbackServer server;
    server.Route("/m", GetParam().route);
    // Without this flag the plain http address would be refused before any request, and no row
    // could see a server's answer.
    Plinthos::HttpPolicy policy;
    policy.allowLoopbackHttp = true;
    EXPECT_EQ(Connectivity::IsEndpointReachable(server.Url("/m"), std::chrono::milliseconds(400), policy),
              GetParam().reachable);
    EXPECT_EQ(Methods(server), GetParam().requests);
}

// Only a refused HEAD is tried again, as a GET for the first byte; 404, 403 and 500 are final
// after one request. The last row answers after 1500 ms, well past the 400 ms the test allows.
INSTANTIATE_TEST_SUITE_P(
    Connectivity, Probe,
    testing::Values(ProbeCase{"Head200", {200, "{}"}, true, "HEAD"},
                    ProbeCase{"Head405ThenRangedGet206", {.body = "{}", .refuseHead = true}, true, "HEAD GET[bytes=0-0]"},
                    ProbeCase{"Head405ThenGet404", {.status = 404, .refuseHead = true}, false, "HEAD GET[bytes=0-0]"},
                    ProbeCase{"Head404", {404}, false, "HEAD"}, ProbeCase{"Head403", {403}, false, "HEAD"},
                    ProbeCase{"Head500", {500}, false, "HEAD"},
                    ProbeCase{"PastTheTimeOut", {.body = "{}", .delay = std::chrono::milliseconds(1500)}, false, "HEAD"}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST(Connectivity, NoAnswerIsNoConnection)
{
    Plinthos::HttpPolicy loopback;
    loopback.allowLoopbackHttp = true;
    const auto wait = std::chrono::milliseconds(1000);
    EXPECT_FALSE(Connectivity::IsEndpointReachable(ClosedAddress(), wait, loopback));
    EXPECT_FALSE(Connectivity::IsEndpointReachable("  ", wait, loopback));
    EXPECT_FALSE(Connectivity::IsEndpointReachable("not an address", wait, loopback));
    // Plain http is refused under the program's own policy.
    TestSupport::LoopbackServer server;
    server.Route("/m", {200});
    EXPECT_FALSE(Connectivity::IsEndpointReachable(server.Url("/m"), wait, Plinthos::HttpPolicy{}));
    // An empty request log shows that the policy refuses the address before sending, so the result
    // above isn't just a failed answer.
    EXPECT_EQ(server.Requests().size(), 0u);
}

// No manifest download file is left in the folder.
bool NoManifestFileLeft(const std::string& folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(AutoUpdater::ManifestFileName, 0) == 0)
            return false;
    return true;
}

std::string Text(const std::optional<AutoUpdaterModel::Version>& version)
{
    return version ? version->ToString() : "-";
}

struct ManifestCheckCase
{
    std::string name, manifest;
    std::string newVersion, minimum; // "-" for none
    std::string message;
    std::string logged; // a line the log holds
};

void PrintTo(const ManifestCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class ManifestCheck : public testing::TestWithParam<ManifestCheckCase>
{
};

TEST_P(ManifestCheck, ComparesTheOnlineVersionWithTheRunningOne)
{
    const ManifestCheckCase& c = GetParam();
    Bed bed;
    bed.server.Route(UpdateTestBed::ProgramManifestPath, {200, c.manifest});
    AutoUpdater updater(bed.Site());
    AutoUpdaterModel::UpdateCheckResult result =
        updater.HasNewVersion(bed.server.Url(UpdateTestBed::ProgramManifestPath), std::chrono::hours(24));
    EXPECT_EQ(Text(result.NewVersion), c.newVersion);
    EXPECT_EQ(Text(result.MinimumVersion), c.minimum);
    EXPECT_EQ(Text(result.CurrentVersion), UpdateTestBed::CurrentVersion().ToString());
    EXPECT_EQ(result.Message.value_or(""), c.message);
    // An empty text is found at position 0 of any log, so a row that leaves it empty asks nothing
    // of the log.
    EXPECT_NE(bed.Log().find(c.logged), std::string::npos) << bed.Log();
    EXPECT_TRUE(NoManifestFileLeft(bed.Folder()));
    // The stamp is there even for a manifest that can't be used, so a broken one is not fetched
    // again on every call.
    EXPECT_TRUE(fs::exists(bed.program / AutoUpdater::StampName));
}

const std::string Current = UpdateTestBed::CurrentVersion().ToString();
const std::string OneUp = UpdateTestBed::RevisionsUp(1).ToString();
// The running version without its revision: older, as its revision is undefined.
const std::string ThreeParts = Current.substr(0, Current.rfind('.'));

// A bad version ends the check with a message, while a bad minimum is only logged and dropped. The
// two minimum rows have no artifacts member and still succeed, because an absent one reads as an
// empty set; an explicit null counts as missing.
INSTANTIATE_TEST_SUITE_P(
    AutoUpdater, ManifestCheck,
    testing::Values(
        ManifestCheckCase{"OneRevisionUp", UpdateTestBed::Manifest(OneUp), OneUp, "-", "",
                          "[INFO] HasNewVersion: current=" + Current + " online=" + OneUp + " minimum=none hasNew=True\r\n"},
        ManifestCheckCase{"Same", UpdateTestBed::Manifest(Current), "-", "-", "",
                          " online=" + Current + " minimum=none hasNew=False"},
        ManifestCheckCase{"WithoutRevision", UpdateTestBed::Manifest(ThreeParts), "-", "-", "", "hasNew=False"},
        ManifestCheckCase{"ValidMinimum", R"({"version":")" + OneUp + R"(","minimumVersion":"0.9"})", OneUp, "0.9", "",
                          " minimum=0.9 hasNew=True"},
        ManifestCheckCase{"InvalidMinimum", R"({"version":")" + OneUp + R"(","minimumVersion":"abc"})", OneUp, "-", "",
                          "[WARN] HasNewVersion: ignoring invalid minimumVersion 'abc'\r\n"},
        ManifestCheckCase{"OneComponent", R"({"version":"1","artifacts":{}})", "-", "-",
                          "Manifest version is not in a valid format: '1'", ""},
        ManifestCheckCase{"NoVersion", R"({"artifacts":{}})", "-", "-", MissingFields,
                          "[ERROR] HasNewVersion: failed to download/parse manifest | "},
        ManifestCheckCase{"DocumentNull", "null", "-", "-", MissingFields, "failed to download/parse manifest"},
        ManifestCheckCase{"ArtifactsNull", R"({"version":"2.0","artifacts":null})", "-", "-", MissingFields,
                          "failed to download/parse manifest"}),
    [](const testing::TestParamInfo<ManifestCheckCase>& info) { return info.param.name; });

// ASSERT leaves only this function, so after a failure the calling test goes on with the file's
// unchanged time.
void SetModified(const std::string& path, Clock::time_point time)
{
    struct utimbuf times{};
    times.actime = times.modtime = Clock::to_time_t(time);
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Writes the stamp's own format in UTC. The time is cut to whole seconds, so the seven fraction
// digits are zero.
std::string RoundTrip(Clock::time_point time)
{
    std::time_t whole = Clock::to_time_t(time);
    std::tm utc{};
    ::gmtime_r(&whole, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.0000000Z", &utc);
    return text;
}

struct StampCase
{
    std::string name;
    std::string text;             // the stamp's text; empty: no stamp
    // Matters when the text can't be read as a time, since the write time then stands in for it.
    Clock::duration fileAge{};    // age of the stamp file's write time
    bool checks;
};

void PrintTo(const StampCase& c, std::ostream* os)
{
    *os << c.name;
}

class DailyStamp : public testing::TestWithParam<StampCase>
{
};

TEST_P(DailyStamp, LimitsTheChecksToOnePerInterval)
{
    const StampCase& c = GetParam();
    Bed bed;
    bed.PublishProgram(OneUp);
    const std::string stamp = bed.program / AutoUpdater::StampName;
    if (!c.text.empty()) {
        bed.program.Write(AutoUpdater::StampName, c.text);
        // Has to follow the write, which sets the file's time to the present.
        SetModified(stamp, Clock::now() - c.fileAge);
    }
    AutoUpdater updater(bed.Site());
    AutoUpdaterModel::UpdateCheckResult result =
        updater.HasNewVersion(bed.server.Url(UpdateTestBed::ProgramManifestPath), std::chrono::hours(24));
    EXPECT_EQ(result.Message.value_or(""), "");
    EXPECT_EQ(Text(result.CurrentVersion), Current);
    EXPECT_EQ(Text(result.NewVersion), c.checks ? OneUp : "-");
    // The probe runs on every call; the manifest is fetched only by a check.
    EXPECT_EQ(Methods(bed.server), c.checks ? "HEAD GET" : "HEAD");
    if (c.checks) {
        std::string written = TestSupport::ReadBytes(stamp);
        EXPECT_TRUE(std::regex_match(written, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z)"))) << written;
        EXPECT_LT(Clock::now() - AutoUpdater::ReadLastVerification(stamp), std::chrono::minutes(1));
    } else {
        // A skipped call leaves the stamp as it was, so the interval runs from the last check and
        // frequent calls can't put the next one off.
        EXPECT_EQ(TestSupport::ReadBytes(stamp), c.text);
    }
}

// Taken once at start-up; the rows next to the 24-hour limit keep an hour's distance, so a slow
// run doesn't tip them over.
const Clock::time_point Now = Clock::now();

// With an interval of 24 hours, 23 skips and 25 checks, and a time in the future skips as well.
// WithAnOffset has a file written just now, so if its text were not understood the write time
// would make it skip; that it checks proves the text was read. The garbage rows do fall back to
// the write time: one minute skips, two days checks.
INSTANTIATE_TEST_SUITE_P(
    AutoUpdater, DailyStamp,
    testing::Values(StampCase{"None", "", {}, true},
                    StampCase{"TwentyThreeHoursOld", RoundTrip(Now - std::chrono::hours(23)), {}, false},
                    StampCase{"TwentyFiveHoursOld", RoundTrip(Now - std::chrono::hours(25)), {}, true},
                    StampCase{"InTheFuture", RoundTrip(Now + std::chrono::hours(48)), {}, false},
                    StampCase{"WithAnOffset", "2000-01-01T00:00:00+01:00", {}, true},
                    StampCase{"GarbageWrittenAMinuteAgo", "garbage", std::chrono::minutes(1), false},
                    StampCase{"GarbageWrittenTwoDaysAgo", "garbage", std::chrono::hours(48), true}),
    [](const testing::TestParamInfo<StampCase>& info) { return info.param.name; });

TEST(AutoUpdater, AnUnreachableEndpointWritesNoStamp)
{
    Bed bed;
    const std::string address = ClosedAddress();
    AutoUpdater updater(bed.Site());
    AutoUpdaterModel::UpdateCheckResult result = updater.HasNewVersion(address, std::chrono::hours(24));
    EXPECT_EQ(result.Message.value_or(""), Unreachable);
    EXPECT_EQ(Text(result.CurrentVersion), Current);
    // The failed probe comes before the stamp, so a machine that is offline still gets its check
    // on a later call.
    EXPECT_FALSE(fs::exists(bed.program / AutoUpdater::StampName));
    EXPECT_NE(bed.Log().find("[WARN] HasNewVersion: manifest endpoint unreachable: " + address + "\r\n"),
              std::string::npos);
}

TEST(AutoUpdater, ADownloadFailingAfterTheStampMakesTheNextCallSkip)
{
    Bed bed;
    // Blanks after a JSON document are allowed, so the padding alone does no harm; it makes the
    // body long enough to be cut off after 100 bytes.
    std::string manifest = UpdateTestBed::Manifest(OneUp) + std::string(4000, ' ');
    bed.server.Route(UpdateTestBed::ProgramManifestPath, {.body = manifest, .breakAfter = 100});
    AutoUpdater updater(bed.Site());
    const std::string address = bed.server.Url(UpdateTestBed::ProgramManifestPath);
    AutoUpdaterModel::UpdateCheckResult first = updater.HasNewVersion(address, std::chrono::hours(24));
    EXPECT_NE(first.Message.value_or(""), "");
    EXPECT_TRUE(NoManifestFileLeft(bed.Folder()));

    // The endpoint now serves a good manifest, so the second call's empty result can only come
    // from the stamp the first one left.
    bed.PublishProgram(OneUp);
    AutoUpdaterModel::UpdateCheckResult second = updater.HasNewVersion(address, std::chrono::hours(24));
    EXPECT_EQ(second.Message.value_or(""), "");
    EXPECT_EQ(Text(second.NewVersion), "-");
    EXPECT_EQ(Methods(bed.server), "HEAD GET HEAD");
}

TEST(AutoUpdater, ABlankAddressAsksNothing)
{
    Bed bed;
    AutoUpdater updater(bed.Site());
    AutoUpdaterModel::UpdateCheckResult result = updater.HasNewVersion(" ", std::chrono::hours(24));
    EXPECT_EQ(result.Message.value_or(""), "manifestUrl is required");
    // The call ends before the current version is filled in and before anything is created in the
    // data folder.
    EXPECT_FALSE(result.CurrentVersion);
    EXPECT_FALSE(fs::exists(bed.data.Path() / "Dovrakel"));
}

} // namespace
