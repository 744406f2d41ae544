// Exception reports from the reporter to the loopback server: the record and
// its context, the answers of the server, a blank connection string, the
// argument errors, and the test-hooks twin reporting a failing step.
#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"
#include "shell/DovrakelExecutionContext.h"
#include "update/DovrakelExceptionReporter.h"
#include "update/ExceptionServicesAzure.h"

#include "support/Command.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <regex>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Update::DovrakelExceptionReporter;
using Dovrakel::Update::DovrakelExceptionServicesFactory;
using Plinthos::DependencyInjection::ArgumentException;
using TestSupport::LoopbackRoute;
using TestSupport::LoopbackServer;

// Goes into the connection strings and must come back in the envelope twice: as it stands in iKey,
// and without its hyphens in the envelope's name.
const std::string Key = "0a1b2c3d-0000-4000-8000-00000000abcd";
// The connection string ends its endpoint with a slash and names no path; the exporter is expected
// to post to this one below it.
const std::string TrackPath = "/v2.1/track";

// The live endpoint is the same server, so a request sent there would show up in its log as well.
std::string ConnectionStringFor(const std::string& endpoint)
{
    return "InstrumentationKey=" + Key + ";IngestionEndpoint=" + endpoint + ";LiveEndpoint=" + endpoint
           + ";ApplicationId=00000000-0000-0000-0000-000000000000";
}

// Counts the services it creates.
class CountingFactory final : public DovrakelExceptionServicesFactory
{
public:
    using DovrakelExceptionServicesFactory::DovrakelExceptionServicesFactory;
    std::shared_ptr<Plinthos::IExceptionServices> Create(Dovrakel::Update::IExecutionContext& context) override
    {
        // Counted before delegating, so a creation that throws counts too;
        // ABlankConnectionStringSendsNothing relies on that.
        ++created;
        return DovrakelExceptionServicesFactory::Create(context);
    }
    int created = 0;
};

// A reporter wired to its own server and queue folder. The server runs even when endpoint points
// elsewhere, so a test can show that nothing reached it.
struct Fixture
{
    // The endpoint is read only during construction and need not live longer. By default the
    // server accepts the one item it is sent.
    explicit Fixture(std::chrono::milliseconds budget = std::chrono::seconds(10), const std::string* endpoint = nullptr)
    {
        server.Route(TrackPath, {200, R"({"itemsReceived":1,"itemsAccepted":1,"errors":[]})"});
        Plinthos::TelemetryExporterOptions options;
        // The server speaks plain HTTP here, which the policy has to permit.
        options.policy.allowLoopbackHttp = true;
        options.queueFolder = Queue();
        options.totalTime = budget;
        factory = std::make_shared<CountingFactory>(ConnectionStringFor(endpoint ? *endpoint : server.Url("/")),
                                                    options);
        reporter = std::make_unique<DovrakelExceptionReporter>(factory);
    }

    // The same subfolders that the real program uses below XDG_DATA_HOME, see
    // TheTwinReportsAFailingStep.
    fs::path Queue() const { return data.Path() / "Dovrakel" / "telemetry"; }

    std::size_t QueuedFiles() const
    {
        std::error_code ignored;
        std::size_t count = 0;
        // A folder that does not exist yet yields the end iterator through the error code, so it
        // counts as 0 files instead of throwing.
        for (auto it = fs::directory_iterator(Queue(), ignored); it != fs::directory_iterator(); ++it)
            ++count;
        return count;
    }

    // Each call passes the same context, so what one report stores in it is there for the next.
    Plinthos::VuskResult Report(const std::string& message, const std::optional<std::string>& extra = std::nullopt)
    {
        return reporter->Report(context, std::make_exception_ptr(std::runtime_error(message)), extra);
    }

    // The order matters: members are destroyed from the last to the first, so the reporter and the
    // factory go before the server stops and the queue's folder is removed.
    TestSupport::TempFolder data;
    LoopbackServer server;
    std::shared_ptr<CountingFactory> factory;
    std::unique_ptr<DovrakelExceptionReporter> reporter;
    DovrakelExecutionContext context;
};

// The envelopes of every POST to the track path, in order.
std::vector<std::shared_ptr<rapidjson::Document>> Envelopes(const LoopbackServer& server)
{
    std::vector<std::shared_ptr<rapidjson::Document>> envelopes;
    for (const TestSupport::LoggedRequest& request : server.Requests()) {
        // A request of another kind fails the test here, so reading the envelopes also checks that
        // nothing else was sent.
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, TrackPath);
        EXPECT_EQ(request.contentType, "application/json");
        rapidjson::Document batch;
        batch.Parse(request.body.c_str());
        EXPECT_FALSE(batch.HasParseError()) << request.body;
        // Skipping such a body leaves the result short, and the caller's count check fails,
        // instead of GetArray being called on something that is no array.
        if (batch.HasParseError() || !batch.IsArray())
            continue;
        // One request may carry several envelopes, so the result can be longer than the request
        // log.
        for (rapidjson::Value& item : batch.GetArray()) {
            // The copy has its own allocator, because batch and the memory of its values go at the
            // end of this pass.
            auto envelope = std::make_shared<rapidjson::Document>();
            envelope->CopyFrom(item, envelope->GetAllocator());
            envelopes.push_back(envelope);
        }
    }
    return envelopes;
}

std::string Text(const rapidjson::Value& value)
{
    // Calling GetString on another type would trip RapidJSON's assertion; the marker makes the
    // comparison fail with a readable value instead.
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : "<not text>";
}

std::vector<std::pair<std::string, std::string>> Properties(const rapidjson::Value& envelope)
{
    // Pairs in a vector keep the order of the JSON members, which the tests compare, and would
    // show a duplicate name.
    std::vector<std::pair<std::string, std::string>> properties;
    for (const auto& member : envelope["data"]["baseData"]["properties"].GetObject())
        properties.emplace_back(Text(member.name), Text(member.value));
    return properties;
}

std::string Message(const rapidjson::Value& envelope)
{
    // Looks at the first exception only, and needs an envelope that has one.
    return Text(envelope["data"]["baseData"]["exceptions"][0]["message"]);
}

TEST(ExceptionReport, OneReportGivesOneExceptionEnvelope)
{
    Fixture f;
    ASSERT_TRUE(f.Report("the step broke").IsSuccess);
    // The report itself stored the system text in the context; the same text must arrive as the os
    // property.
    EXPECT_EQ(f.context.OsVersionStr, "Linux");
    EXPECT_EQ(f.server.Requests().size(), 1u);
    auto envelopes = Envelopes(f.server);
    ASSERT_EQ(envelopes.size(), 1u);
    const rapidjson::Value& e = *envelopes[0];

    std::string version = DOVRAKEL_VERSION;
    // The envelope carries four version parts, so a DOVRAKEL_VERSION of 1.2 is expected as
    // 1.2.0.0.
    while (std::count(version.begin(), version.end(), '.') < 3)
        version += ".0";
    EXPECT_EQ(Text(e["name"]), "Microsoft.ApplicationInsights.0a1b2c3d000040008000" "00000000abcd.Exception");
    EXPECT_EQ(Text(e["iKey"]), Key);
    // The times depend on the clock, so only their shape is checked: this one has a point before
    // its seven digits and ends in Z, the local time further down has a colon there and no Z.
    EXPECT_TRUE(std::regex_match(Text(e["time"]), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z)")));
    EXPECT_EQ(Text(e["tags"]["ai.cloud.role"]), "Dovrakel");
    EXPECT_EQ(Text(e["tags"]["ai.application.ver"]), version);
    EXPECT_EQ(Text(e["data"]["baseType"]), "ExceptionData");
    const rapidjson::Value& base = e["data"]["baseData"];
    EXPECT_EQ(base["ver"].GetInt(), 2);
    EXPECT_EQ(Text(base["severityLevel"]), "Error");
    ASSERT_EQ(base["exceptions"].Size(), 1u);
    EXPECT_EQ(Text(base["exceptions"][0]["typeName"]), "std::runtime_error");
    EXPECT_EQ(Message(e), "the step broke");

    auto properties = Properties(e);
    std::vector<std::string> keys;
    for (const auto& property : properties)
        keys.push_back(property.first);
    // Comparing the whole vector fixes the order too, on which the indexes below and in the next
    // test depend.
    EXPECT_EQ(keys, (std::vector<std::string>{"os", "main assembly", "main assembly Version", "local time",
                                              "program name", "program version", "extra message", "CategoryName"}));
    // Stops the test here if the number is wrong, before properties[7] would be read past the end.
    ASSERT_EQ(properties.size(), 8u);
    EXPECT_EQ(properties[0].second, "Linux");
    EXPECT_EQ(properties[1].second, "Dovrakel");
    EXPECT_EQ(properties[2].second, version);
    EXPECT_TRUE(std::regex_match(properties[3].second, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{7}$)")))
        << properties[3].second;
    EXPECT_EQ(properties[4].second, properties[1].second);
    EXPECT_EQ(properties[5].second, properties[2].second);
    // No extra text was given, and the property is still sent, with nothing in it.
    EXPECT_EQ(properties[6].second, "");
    EXPECT_EQ(properties[7].second, "Plinthos.ExceptionServicesAzure");
    EXPECT_EQ(f.QueuedFiles(), 0u);
}

// The service is made once, and the system text with it: the second report
// carries the context's text as it is then.
TEST(ExceptionReport, TheServiceIsMadeByTheFirstReport)
{
    Fixture f;
    ASSERT_TRUE(f.Report("one", std::string("DOVRAKEL TEXT:\r\nr = 1\n")).IsSuccess);
    // The first report has stored its own system text here. Replacing it shows that the second
    // report reads the context again and not a copy kept with the service.
    f.context.OsVersionStr = "Other";
    ASSERT_TRUE(f.Report("two").IsSuccess);
    EXPECT_EQ(f.factory->created, 1);
    EXPECT_EQ(f.context.OsVersionStr, "Other");
    auto envelopes = Envelopes(f.server);
    ASSERT_EQ(envelopes.size(), 2u);
    // Index 6 is the extra message and index 0 the system text, in the order checked by
    // OneReportGivesOneExceptionEnvelope.
    EXPECT_EQ(Properties(*envelopes[0])[6].second, "DOVRAKEL TEXT:\r\nr = 1\n");
    EXPECT_EQ(Properties(*envelopes[1])[0].second, "Other");
}

TEST(ExceptionReport, AnAbsentExceptionSendsNothing)
{
    Fixture f;
    // A null exception counts as success even with extra text: there is nothing to send and
    // nothing to keep.
    EXPECT_TRUE(f.reporter->Report(f.context, nullptr, std::string("x")).IsSuccess);
    EXPECT_TRUE(f.server.Requests().empty());
    EXPECT_EQ(f.QueuedFiles(), 0u);
}

struct AnswerCase
{
    std::string name;
    LoopbackRoute route;
    // The reporter then gets an address where nothing should listen, and route is never asked for.
    bool serverDown;
    std::size_t kept;     // files in the queue after the first report
    std::size_t sentNext; // envelopes the next report sends once the server takes them
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExceptionReportAnswerTest : public testing::TestWithParam<AnswerCase>
{
};

// The first report meets the answer under test; then the server starts to accept, and the second
// report must bring along whatever was kept. With a 503 one file is kept and the next report sends
// two envelopes, three in all; with a 400 nothing is kept and there are two in all.
TEST_P(ExceptionReportAnswerTest, KeepsWhatCanBeSentAgain)
{
    const AnswerCase& c = GetParam();
    const std::string down = "http://127.0.0.1:9/";
    // The fixture's server runs in either case; with serverDown the reporter just does not know
    // its address.
    Fixture f(std::chrono::seconds(10), c.serverDown ? &down : nullptr);
    // Replaces the accepting route set by the fixture.
    f.server.Route(TrackPath, c.route);
    // Report succeeds whatever the server answers; the answer shows in the queue alone.
    EXPECT_TRUE(f.Report("first").IsSuccess);
    EXPECT_EQ(f.server.Requests().size(), c.serverDown ? 0u : 1u);
    EXPECT_EQ(f.QueuedFiles(), c.kept);
    // The reporter keeps the dead address it was made with, so a second report could not deliver
    // anything either.
    if (c.serverDown)
        return;

    // A 200 without a body must count as full acceptance, since the queue has to be empty at the
    // end.
    f.server.Route(TrackPath, {200, ""});
    EXPECT_TRUE(f.Report("second").IsSuccess);
    auto envelopes = Envelopes(f.server);
    ASSERT_EQ(envelopes.size(), 1 + c.sentNext);
    EXPECT_EQ(Message(*envelopes.back()), "second");
    // Kept records go first: index 0 is the attempt that was turned away, 1 the same record sent
    // again, and the last one the new report.
    if (c.sentNext == 2) {
        EXPECT_EQ(Message(*envelopes[1]), "first");
    }
    EXPECT_EQ(f.QueuedFiles(), 0u);
}

// 503 and 429 for the whole request keep the record, 400 drops it. With a 206 the statusCode of
// the single item decides in the same way: 503 keeps it, 400 drops it.
INSTANTIATE_TEST_SUITE_P(
    Answers, ExceptionReportAnswerTest,
    testing::Values(AnswerCase{"Unavailable503", {503, ""}, false, 1, 2},
                    AnswerCase{"TooMany429", {429, ""}, false, 1, 2},
                    AnswerCase{"BadRequest400", {400, "{}"}, false, 0, 1},
                    AnswerCase{"PartialWithTheItemRetryable",
                               {206, R"({"itemsReceived":1,"itemsAccepted":0,"errors":[{"index":0,"statusCode":503}]})"},
                               false, 1, 2},
                    AnswerCase{"PartialWithTheItemRefused",
                               {206, R"({"itemsReceived":1,"itemsAccepted":0,"errors":[{"index":0,"statusCode":400}]})"},
                               false, 0, 1},
                    AnswerCase{"ServerDown", {}, true, 1, 0}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// A server that takes the request and never answers costs the report its
// time budget, and the record waits in the queue.
TEST(ExceptionReport, NoAnswerEndsWithTheBudget)
{
    // A budget of 1 s against an answer that comes after 2 s, so the report has to end before
    // there is one.
    Fixture f(std::chrono::seconds(1));
    LoopbackRoute slow{200, ""};
    slow.delay = std::chrono::seconds(2);
    f.server.Route(TrackPath, slow);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(f.Report("late").IsSuccess);
    // Allows 1.5 s on top of the budget for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(f.QueuedFiles(), 1u);
}

TEST(ExceptionReport, WithoutAQueueThereIsOneDirectAttempt)
{
    LoopbackServer server;
    server.Route(TrackPath, {503, ""});
    // queueFolder stays unset, so the record answered with 503 has nowhere to wait. The second
    // report sends just its own: two envelopes, where Unavailable503 with its queue counts three.
    Plinthos::TelemetryExporterOptions options;
    options.policy.allowLoopbackHttp = true;
    DovrakelExceptionReporter reporter(
        std::make_shared<DovrakelExceptionServicesFactory>(ConnectionStringFor(server.Url("/")), options));
    DovrakelExecutionContext context;
    EXPECT_TRUE(reporter.Report(context, std::make_exception_ptr(std::logic_error("x")), std::nullopt).IsSuccess);
    EXPECT_TRUE(reporter.Report(context, std::make_exception_ptr(std::logic_error("y")), std::nullopt).IsSuccess);
    auto envelopes = Envelopes(server);
    ASSERT_EQ(envelopes.size(), 2u);
    EXPECT_EQ(Message(*envelopes[1]), "y");
}

TEST(ExceptionReport, ABlankConnectionStringSendsNothing)
{
    // Text made of blanks alone must be treated as no connection string.
    for (const std::string blank : {"", "  \t"}) {
        TestSupport::TempFolder data;
        Plinthos::TelemetryExporterOptions options;
        options.queueFolder = data.Path() / "telemetry";
        auto factory = std::make_shared<CountingFactory>(blank, options);
        EXPECT_FALSE(factory->HasConnectionString());
        DovrakelExceptionReporter reporter(factory);
        DovrakelExecutionContext context;
        // Runs twice on one reporter, as a first failure must not change how the second report
        // goes.
        for (int i = 0; i < 2; ++i) {
            Plinthos::VuskResult r =
                reporter.Report(context, std::make_exception_ptr(std::runtime_error("x")), std::nullopt);
            EXPECT_FALSE(r.IsSuccess);
            EXPECT_EQ(r.MessageOrEmpty(), "Failed to send exception report");
            try {
                // An exception_ptr can be examined only by throwing it again, and it must not be
                // null for that. The catch-all turns another type into a plain test failure.
                std::rethrow_exception(r.Exception);
            } catch (const ArgumentException& e) {
                EXPECT_EQ(e.ParamName(), "azureKey");
                EXPECT_STREQ(e.what(), "Connection string cannot be null or empty.");
            } catch (...) {
                ADD_FAILURE() << "not an argument error";
            }
        }
        EXPECT_EQ(factory->created, 2); // a failed creation is tried again
        // The creation failed before a system text was stored, and the queue folder was not made
        // either.
        EXPECT_EQ(context.OsVersionStr, "");
        EXPECT_FALSE(fs::exists(data.Path() / "telemetry"));
    }
}

// Without a connection string built in (the default), the program has
// nothing to send to.
TEST(ExceptionReport, TheBuildsOwnFactory)
{
    DovrakelExceptionServicesFactory factory;
    DovrakelExecutionContext context;
    // A service is asked for only when no connection string is built in, so the test never sets
    // one up for a real endpoint.
    if (!factory.HasConnectionString()) {
        EXPECT_THROW(factory.Create(context), ArgumentException);
    }
}

TEST(ExceptionServicesAzure, ArgumentErrorsNameTheArgument)
{
    auto details = std::make_shared<Plinthos::ExceptionDetailsServices>();
    auto http = std::make_shared<Plinthos::HTTPServices>();
    const std::string key = ConnectionStringFor("https://in.example/");
    const std::vector<std::string> names{"Zentrop"};
    // Gives the argument named by the error, or none when make runs through. An exception of
    // another type leaves the lambda and fails the test.
    auto paramName = [](const std::function<void()>& make) {
        try {
            make();
        } catch (const ArgumentException& e) {
            return e.ParamName();
        }
        return std::string("none");
    };
    using Plinthos::ExceptionServicesAzure;
    // Each of these cases spoils one argument and keeps the others valid, so the name can come
    // only from that one. Names are compared as the code spells them: azurKey here, azureKey for
    // MenssageAzureTrackTrace.
    EXPECT_EQ(paramName([&] { ExceptionServicesAzure(std::nullopt, names, details, http); }), "azurKey");
    EXPECT_EQ(paramName([&] { ExceptionServicesAzure(key, std::nullopt, details, http); }), "assembliesName");
    EXPECT_EQ(paramName([&] { ExceptionServicesAzure(key, names, nullptr, http); }), "exceptionDetails");
    EXPECT_EQ(paramName([&] { ExceptionServicesAzure(key, names, details, nullptr); }), "httpServices");
    EXPECT_EQ(paramName([&] { ExceptionServicesAzure(key, names, details, http); }), "none");
    EXPECT_EQ(paramName([] { Plinthos::MenssageAzureTrackTrace(std::nullopt); }), "azureKey");

    // The shared container stands in for absent services (it is never
    // cleared, so this comes after the cases that need it empty).
    auto& shared = Plinthos::DependencyInjection::Locator::Container();
    shared.RegisterSingleton<Plinthos::IExceptionDetailsServices>(details);
    shared.RegisterSingleton<Plinthos::IHTTPServices>(http);
    // The same nulls that were errors above are accepted now, because the container supplies both
    // services.
    EXPECT_EQ(paramName([&] { ExceptionServicesAzure(key, names, nullptr, nullptr); }), "none");
}

TEST(ExceptionServicesAzure, TheIdentifyingComponent)
{
    auto make = [](std::vector<std::string> names) {
        return Plinthos::ExceptionServicesAzure(ConnectionStringFor("https://in.example/"), names,
                                                std::make_shared<Plinthos::ExceptionDetailsServices>(),
                                                std::make_shared<Plinthos::HTTPServices>());
    };
    // Neither name matches a loaded library, so there is no result.
    EXPECT_FALSE(make({"Zentrop", "Interpret"}).ResolveAssemblyName());
    // The library for HTTP is loaded in every process of the program.
    std::optional<Plinthos::AssemblyIdentity> found = make({"nothing", "CURL"}).ResolveAssemblyName();
    ASSERT_TRUE(found);
    // The first name matches nothing and is passed over, the second matches despite its capitals,
    // and the result has the library's own spelling.
    EXPECT_EQ(found->name, "curl");
    // The number depends on the installed library, so two to four numeric parts will do.
    EXPECT_TRUE(std::regex_match(found->version, std::regex(R"(\d+(\.\d+){1,3})"))) << found->version;

    // The paths do not exist, so the answer must come from their text alone. The lib prefix goes,
    // and the version is what follows .so: 1 becomes 1.0, nothing becomes 0.0, 1.2.3.4.5 is cut to
    // four parts, and 1a is no number and gives 0.0. A name without the prefix, as
    // ld-linux-x86-64, stays whole.
    const std::tuple<std::string, std::string, std::string> files[] = {
        {"/no/such/libcurl.so.4.8.0", "curl", "4.8.0"},
        {"/no/such/libz.so.1", "z", "1.0"},
        {"/no/such/libfoo.so", "foo", "0.0"},
        {"/no/such/libbar.so.1.2.3.4.5", "bar", "1.2.3.4"},
        {"/no/such/libodd.so.1a", "odd", "0.0"},
        {"/no/such/ld-linux-x86-64.so.2", "ld-linux-x86-64", "2.0"},
    };
    for (const auto& [path, name, version] : files) {
        Plinthos::AssemblyIdentity identity = Plinthos::ExceptionServicesAzure::LibraryIdentity(path);
        EXPECT_EQ(identity.name, name) << path;
        EXPECT_EQ(identity.version, version) << path;
    }
}

TEST(ExceptionServicesAzure, SendErrorsEndInTheFuture)
{
    LoopbackServer server;
    server.Route(TrackPath, {200, ""});
    Plinthos::TelemetryExporterOptions options;
    options.policy.allowLoopbackHttp = true;
    // A list without names is accepted here, while an absent one is an argument error.
    Plinthos::ExceptionServicesAzure services(ConnectionStringFor(server.Url("/")), std::vector<std::string>{},
                                              std::make_shared<Plinthos::ExceptionDetailsServices>(),
                                              std::make_shared<Plinthos::HTTPServices>(), options);
    auto error = std::make_exception_ptr(std::runtime_error("x"));
    std::future<void> task = services.SendException(error, true, std::nullopt, std::string("Linux"));
    // Waits for the sending to end, so the server's log is complete when it is read.
    task.get();
    EXPECT_EQ(Envelopes(server).size(), 1u);

    services.Dispose();
    // After Dispose the call still returns normally; its error waits in the future and is thrown
    // by get.
    std::future<void> late = services.SendException(error, false, std::nullopt, std::nullopt);
    EXPECT_THROW(late.get(), std::logic_error);
    // Still the one request from before Dispose.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The real program with a step made to fail: the error is announced and
// reported, and the connection string is never shown.
TEST(ExceptionReport, TheTwinReportsAFailingStep)
{
    LoopbackServer server;
    server.Route(TrackPath, {200, ""});
    TestSupport::TempFolder program, data;
    std::string copy = program / "dovrakel";
    fs::copy_file(DOVRAKEL_TESTHOOKS_EXECUTABLE, copy);
    // Declared after the server and the folders, so the old environment is back before they go.
    TestSupport::ScopedEnvironment environment;
    // Puts the program's queue into the temporary folder instead of the user's own data.
    environment.Set("XDG_DATA_HOME", data.Path().string());
    environment.Set("DOVRAKEL_TEST_TELEMETRY_CONNECTION_STRING", ConnectionStringFor(server.Url("/")));
    environment.Set("DOVRAKEL_TEST_FAILING_STEP", "configure");
    environment.Set("DOVRAKEL_TEST_FAILING_STEP_MESSAGE", "the hook broke this step");
    // Returns once the program has ended, so its output and its request can be read right after.
    TestSupport::RunCommand({copy}, program / "out");

    const std::string out = TestSupport::ReadBytes(program / "out");
    EXPECT_NE(out.find("Internal Error\nthe hook broke this step\n"), std::string::npos) << out;
    // The connection string begins with this word, so printing it whole would be noticed.
    EXPECT_EQ(out.find("InstrumentationKey"), std::string::npos);
    auto envelopes = Envelopes(server);
    ASSERT_EQ(envelopes.size(), 1u);
    EXPECT_EQ(Message(*envelopes[0]), "the hook broke this step");
    // is_empty throws when the folder is missing, so this also shows that the program made its
    // queue there and left nothing in it.
    EXPECT_TRUE(fs::is_empty(data.Path() / "Dovrakel" / "telemetry"));
}

} // namespace
