// The pieces of the telemetry exporter: the connection string, the answers
// of the service, text made safe for JSON, the queue with its limits and
// modes, and a partial answer against the loopback server.
#include "update/TelemetryEnvelope.h"
#include "update/TelemetryExporter.h"
#include "update/TelemetryQueue.h"

#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Plinthos::HttpPolicy;
using Plinthos::TelemetryConnection;
using Plinthos::TelemetryConnectionError;
using Plinthos::TelemetryDelivery;
using Plinthos::TelemetryQueue;
using Plinthos::TelemetryQueueLimits;

HttpPolicy LoopbackHttp()
{
    HttpPolicy policy;
    policy.allowLoopbackHttp = true;
    return policy;
}

struct ConnectionCase
{
    std::string name;
    std::string connectionString;
    bool loopbackHttp;
    std::string trackUrl; // empty: refused
};

void PrintTo(const ConnectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class TelemetryConnectionTest : public testing::TestWithParam<ConnectionCase>
{
};

TEST_P(TelemetryConnectionTest, ParsesOrRefuses)
{
    const ConnectionCase& c = GetParam();
    const HttpPolicy policy = c.loopbackHttp ? LoopbackHttp() : HttpPolicy{};
    if (c.trackUrl.empty()) {
        try {
            TelemetryConnection::Parse(c.connectionString, policy);
            FAIL() << "accepted";
        } catch (const TelemetryConnectionError& e) {
            // The string may hold a secret: it is never repeated.
            EXPECT_EQ(std::string(e.what()).find(c.connectionString), std::string::npos);
        }
        return;
    }
    TelemetryConnection connection = TelemetryConnection::Parse(c.connectionString, policy);
    EXPECT_EQ(connection.instrumentationKey, "0000-11");
    EXPECT_EQ(connection.TrackUrl(), c.trackUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, TelemetryConnectionTest,
    testing::Values(
        ConnectionCase{"FullForm",
                       "InstrumentationKey=0000-11;IngestionEndpoint=https://in.example/;"
                       "LiveEndpoint=https://live.example/;ApplicationId=22",
                       false, "https://in.example/v2.1/track"},
        ConnectionCase{"KeysWithoutCaseAndBlanks", " instrumentationkey = 0000-11 ; INGESTIONENDPOINT=https://in.example ;",
                       false, "https://in.example/v2.1/track"},
        ConnectionCase{"EndpointWithPath", "InstrumentationKey=0000-11;IngestionEndpoint=https://in.example/a/", false,
                       "https://in.example/a/v2.1/track"},
        ConnectionCase{"LoopbackHttpWhereAllowed", "InstrumentationKey=0000-11;IngestionEndpoint=http://127.0.0.1:8/",
                       true, "http://127.0.0.1:8/v2.1/track"},
        ConnectionCase{"LoopbackHttpInTheProgram", "InstrumentationKey=0000-11;IngestionEndpoint=http://127.0.0.1:8/",
                       false, ""},
        ConnectionCase{"OtherHttp", "InstrumentationKey=0000-11;IngestionEndpoint=http://in.example/", true, ""},
        ConnectionCase{"NoKey", "IngestionEndpoint=https://in.example/", false, ""},
        ConnectionCase{"EmptyKey", "InstrumentationKey=;IngestionEndpoint=https://in.example/", false, ""},
        ConnectionCase{"NoEndpoint", "InstrumentationKey=0000-11", false, ""},
        ConnectionCase{"PartWithoutValue", "InstrumentationKey=0000-11;IngestionEndpoint=https://in.example/;secret",
                       false, ""},
        ConnectionCase{"RepeatedKey",
                       "InstrumentationKey=0000-11;IngestionEndpoint=https://in.example/;instrumentationKey=0000-11",
                       false, ""}),
    [](const testing::TestParamInfo<ConnectionCase>& info) { return info.param.name; });

TEST(TelemetryDelivery, AnswersOfTheService)
{
    using Outcome = TelemetryDelivery::Outcome;
    const std::pair<long, Outcome> cases[] = {
        {200, Outcome::Delivered}, {408, Outcome::Retry},   {429, Outcome::Retry},   {500, Outcome::Retry},
        {502, Outcome::Retry},     {503, Outcome::Retry},   {504, Outcome::Retry},   {400, Outcome::Dropped},
        {403, Outcome::Dropped},   {413, Outcome::Dropped}, {501, Outcome::Dropped}, {201, Outcome::Dropped},
    };
    for (const auto& [status, outcome] : cases)
        EXPECT_EQ(TelemetryDelivery::FromAnswer(status, "").outcome, outcome) << status;

    TelemetryDelivery partial = TelemetryDelivery::FromAnswer(
        206, R"({"itemsReceived":4,"itemsAccepted":1,"errors":[{"index":3,"statusCode":429,"message":"m"},)"
             R"({"index":1,"statusCode":400},{"index":0,"statusCode":503}]})");
    EXPECT_EQ(partial.outcome, Outcome::Partial);
    EXPECT_EQ(partial.retryItems, (std::vector<std::size_t>{0, 3}));
    // Which items arrived cannot be told: the batch is kept whole.
    EXPECT_EQ(TelemetryDelivery::FromAnswer(206, "not json").outcome, Outcome::Retry);
}

TEST(TelemetryEnvelope, TextIsMadeValidUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain \"text\"", "plain \"text\""},
        {"2\xCE\xB8 \xC2\xB1 \xF0\x9F\x99\x82", "2\xCE\xB8 \xC2\xB1 \xF0\x9F\x99\x82"},
        {"a\xE9z", "a\xEF\xBF\xBDz"},                                    // a Latin-1 byte
        {"\x80", "\xEF\xBF\xBD"},                                         // a lone continuation
        {"\xCE", "\xEF\xBF\xBD"},                                         // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                         // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // beyond U+10FFFF
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(Plinthos::ValidUtf8(text), valid) << text;
}

int Mode(const fs::path& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

std::vector<std::string> Contents(const TelemetryQueue& queue)
{
    std::vector<std::string> contents;
    for (const fs::path& file : queue.Files())
        contents.push_back(queue.Read(file).value_or("?"));
    return contents;
}

TEST(TelemetryQueue, IsPrivateToTheUser)
{
    TestSupport::TempFolder data;
    const fs::path folder = data.Path() / "Dovrakel" / "telemetry";
    std::optional<TelemetryQueue> queue = TelemetryQueue::Open(folder);
    ASSERT_TRUE(queue);
    ASSERT_TRUE(queue->Add("[1]"));
    EXPECT_EQ(Mode(data.Path() / "Dovrakel"), 0700);
    EXPECT_EQ(Mode(folder), 0700);
    ASSERT_EQ(queue->Files().size(), 1u);
    EXPECT_EQ(Mode(queue->Files()[0]), 0600);

    // A folder that exists too open is closed; a link is not followed.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(TelemetryQueue::Open(folder));
    EXPECT_EQ(Mode(folder), 0700);
    fs::create_directory_symlink(folder, data.Path() / "link");
    EXPECT_FALSE(TelemetryQueue::Open(data.Path() / "link"));
}

struct LimitsCase
{
    std::string name;
    TelemetryQueueLimits limits;
    std::vector<std::string> batches;
    std::vector<std::string> kept; // oldest first
};

void PrintTo(const LimitsCase& c, std::ostream* os)
{
    *os << c.name;
}

class TelemetryQueueLimitsTest : public testing::TestWithParam<LimitsCase>
{
};

TEST_P(TelemetryQueueLimitsTest, DropTheOldestFirst)
{
    const LimitsCase& c = GetParam();
    TestSupport::TempFolder data;
    std::optional<TelemetryQueue> queue = TelemetryQueue::Open(data.Path() / "q", c.limits);
    ASSERT_TRUE(queue);
    for (const std::string& batch : c.batches)
        queue->Add(batch);
    EXPECT_EQ(Contents(*queue), c.kept);
}

TelemetryQueueLimits Limits(std::size_t files, std::uintmax_t bytes, std::chrono::milliseconds age = std::chrono::hours(48))
{
    return {files, bytes, age};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelemetryQueueLimitsTest,
    testing::Values(LimitsCase{"WithinLimits", {}, {"[1]", "[2]", "[3]"}, {"[1]", "[2]", "[3]"}},
                    LimitsCase{"FullByCount", Limits(2, 1000), {"[1]", "[2]", "[3]"}, {"[2]", "[3]"}},
                    LimitsCase{"FullBySize", Limits(100, 10), {"[1]", "[2]", "[3333]"}, {"[2]", "[3333]"}},
                    LimitsCase{"TooLargeAlone", Limits(100, 5), {"[1]", "[22222]"}, {"[1]"}},
                    LimitsCase{"TooOld", Limits(100, 1000, std::chrono::milliseconds(0)), {"[1]", "[2]"}, {"[2]"}}),
    [](const testing::TestParamInfo<LimitsCase>& info) { return info.param.name; });

TEST(TelemetryQueue, TheDefaultLimits)
{
    TelemetryQueueLimits limits;
    EXPECT_EQ(limits.maxFiles, 100u);
    EXPECT_EQ(limits.maxBytes, 5u * 1024 * 1024);
    EXPECT_EQ(limits.maxAge, std::chrono::hours(48));
    TestSupport::TempFolder data;
    std::optional<TelemetryQueue> queue = TelemetryQueue::Open(data.Path() / "q");
    ASSERT_TRUE(queue);
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(queue->Add("[" + std::to_string(i) + "]"));
    std::vector<std::string> contents = Contents(*queue);
    ASSERT_EQ(contents.size(), 100u);
    EXPECT_EQ(contents.front(), "[1]");
    EXPECT_EQ(contents.back(), "[100]");
}

// A partial answer keeps the items the service asks to have again, and only
// those; the answer of the next batch refers to that batch alone.
TEST(TelemetryExporter, APartialAnswerKeepsTheRetryableItems)
{
    TestSupport::LoopbackServer server;
    server.Route("/v2.1/track", {206, R"({"itemsReceived":3,"itemsAccepted":1,"errors":[)"
                                      R"({"index":1,"statusCode":500},{"index":2,"statusCode":400}]})"});
    TestSupport::TempFolder data;
    Plinthos::TelemetryExporterOptions options;
    options.policy = LoopbackHttp();
    options.queueFolder = data.Path() / "q";
    std::optional<TelemetryQueue> queue = TelemetryQueue::Open(*options.queueFolder);
    ASSERT_TRUE(queue);
    ASSERT_TRUE(queue->Add(R"([{"a":1},{"b":2},{"c":3}])"));

    Plinthos::TelemetryExporter exporter("InstrumentationKey=k;IngestionEndpoint=" + server.Url("/"), options);
    exporter.Export(R"({"d":4})");
    std::vector<TestSupport::LoggedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"([{"a":1},{"b":2},{"c":3}])");
    EXPECT_EQ(requests[1].body, R"([{"d":4}])");
    EXPECT_EQ(Contents(*queue), (std::vector<std::string>{R"([{"b":2}])"}));
}

} // namespace
