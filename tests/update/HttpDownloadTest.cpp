/*
 * Checks the update's HTTP client against a loopback server that answers from prepared routes. A
 * test registers a route, starts a transfer through Download or an HttpClient, and compares what
 * reached the caller, the disk and the server's request list. Download turns an exception into a
 * returned text and appends progress to a vector owned by the test, so outcome and events can be
 * checked together. Plain http works here because LoopbackHttp permits it for loopback addresses;
 * the TLS tests use a policy without that permission.
 */
#include "update/HttpClient.h"
#include "update/HttpClientDownloadWithProgress.h"

#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using Plinthos::HttpClient;
using Plinthos::HttpClientDownloadWithProgress;
using Plinthos::HttpLimits;
using Plinthos::HttpPolicy;
using Plinthos::HttpRequestError;
using TestSupport::LoopbackRoute;
using TestSupport::LoopbackServer;

struct Event
{
    std::optional<std::int64_t> total;
    std::int64_t bytes;
    std::optional<double> percentage;
};

// The content depends on the position, so a lost or swapped 8192-byte piece shows up in the
// comparison. i * 31 alone would repeat after 256 bytes; adding i / 251 shifts it by one after
// each 251 bytes. Byte 0 is 0, while byte 256 is (7936 + 1) % 256 = 1. The whole pattern comes
// round after 251 * 256 = 64,256 bytes.
std::string Bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) % 256);
    return bytes;
}

HttpPolicy LoopbackHttp()
{
    HttpPolicy policy;
    policy.allowLoopbackHttp = true;
    return policy;
}

// 20 seconds and 16 << 20 = 16,777,216 bytes, far above the largest body here of 1,000,000 bytes,
// so an ordinary test does not run into them. The low-speed members keep their defaults.
const HttpLimits TestLimits{std::chrono::seconds(20), 16 << 20};

// Downloads and records the events; the error text, if the download failed.
std::optional<std::string> Download(const std::string& url, const std::string& file, std::vector<Event>& events,
                                    const HttpPolicy& policy = LoopbackHttp(), const HttpLimits& limits = TestLimits)
{
    HttpClientDownloadWithProgress download(url, file, policy, limits);
    // Events are appended and the vector is not cleared, so a test with two downloads finds both
    // in one list. Capturing by reference holds because the download object ends with this
    // function.
    download.add_ProgressChanged([&](std::optional<std::int64_t> total, std::int64_t bytes,
                                     std::optional<double> percentage) { events.push_back({total, bytes, percentage}); });
    try {
        download.StartDownload();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

std::string Show(const std::vector<Event>& events)
{
    std::string text;
    for (const Event& e : events) {
        text += "(" + (e.total ? std::to_string(*e.total) : "-") + ", " + std::to_string(e.bytes) + ", "
                + (e.percentage ? std::to_string(*e.percentage) : "-") + ") ";
    }
    return text;
}

struct EventCase
{
    std::string name;
    LoopbackRoute route;
    std::vector<Event> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EventCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class DownloadEvents : public testing::TestWithParam<EventCase>
{
};

TEST_P(DownloadEvents, AreCountedInWholePiecesAndTheFileHoldsTheBody)
{
    const EventCase& c = GetParam();
    LoopbackServer server;
    server.Route("/package.zip", c.route);
    TestSupport::TempFolder folder;
    std::vector<Event> events;

    ASSERT_EQ(Download(server.Url("/package.zip"), folder / "package.zip", events), std::nullopt);

    EXPECT_EQ(TestSupport::ReadBytes(folder / "package.zip"), c.route.body);
    ASSERT_EQ(events.size(), c.expected.size()) << Show(events);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].total, c.expected[i].total) << Show(events);
        EXPECT_EQ(events[i].bytes, c.expected[i].bytes) << Show(events);
        ASSERT_EQ(events[i].percentage.has_value(), c.expected[i].percentage.has_value()) << Show(events);
        if (!events[i].percentage)
            continue;
        // NaN is unequal to itself, so the empty body's percentage needs isnan; the others are
        // compared exactly, without a tolerance.
        if (std::isnan(*c.expected[i].percentage))
            EXPECT_TRUE(std::isnan(*events[i].percentage)) << Show(events);
        else
            EXPECT_EQ(*events[i].percentage, *c.expected[i].percentage) << Show(events);
    }
}

LoopbackRoute Body(std::string body)
{
    LoopbackRoute route;
    route.body = std::move(body);
    return route;
}

// Serves the same million bytes as the plain case, cut into the given sizes. The events must come
// out the same, because they follow the client's own 8192-byte pieces and not the portions in
// which data arrives.
LoopbackRoute InPieces(std::vector<std::size_t> pieces)
{
    LoopbackRoute route = Body(Bytes(1'000'000));
    route.pieces = std::move(pieces);
    return route;
}

LoopbackRoute Chunked()
{
    LoopbackRoute route = Body(Bytes(1'000'000));
    route.chunked = true;
    return route;
}

// An event comes after 100 pieces of 8192 bytes and one at the end: 819,200 is 81.92 percent of
// 1,000,000. The remaining 180,800 bytes make 23 more pieces, too few for another interim event.
const std::vector<Event> Million = {{1'000'000, 819'200, 81.92}, {1'000'000, 1'000'000, 100.0}};

// An empty body still raises the final event, with a total of 0 and, as 0 / 0, a percentage of
// NaN. 8193 bytes make two pieces, 8192 and 1, so the final event is the single one.
INSTANTIATE_TEST_SUITE_P(
    HttpClientDownloadWithProgress, DownloadEvents,
    testing::Values(EventCase{"WithContentLength", Body(Bytes(1'000'000)), Million},
                    EventCase{"InOddSizedPieces", InPieces({1, 4999, 8191, 12289, 777, 65536}), Million},
                    EventCase{"InTinyPieces", InPieces({3, 5, 7}), Million},
                    EventCase{"WithoutContentLength", Chunked(),
                              {{std::nullopt, 819'200, std::nullopt}, {std::nullopt, 1'000'000, std::nullopt}}},
                    EventCase{"EmptyBody", Body(""), {{0, 0, std::nan("")}}},
                    EventCase{"UnderOneHundredPieces", Body(Bytes(8193)), {{8193, 8193, 100.0}}}),
    [](const testing::TestParamInfo<EventCase>& info) { return info.param.name; });

class Downloads : public testing::Test
{
protected:
    LoopbackServer server;
    TestSupport::TempFolder folder;
    std::vector<Event> events;
};

TEST_F(Downloads, FollowRedirectsToTheFinalBody)
{
    server.Route("/old", {.status = 302, .location = "/new"});
    server.Route("/new", Body("payload"));
    EXPECT_EQ(Download(server.Url("/old"), folder / "file", events), std::nullopt);
    EXPECT_EQ(TestSupport::ReadBytes(folder / "file"), "payload");
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(Downloads, AnUnsuccessfulStatusCreatesNoFileAndLeavesAnExistingOne)
{
    server.Route("/gone", {.status = 404, .body = "not here"});
    server.Route("/moved", {.status = 301, .location = "/gone"});
    EXPECT_NE(Download(server.Url("/gone"), folder / "new", events), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));

    // The old bytes survive because the target is not opened for writing until the final status is
    // known; truncating it at the start would lose them. /moved also shows that the status behind
    // the redirect decides, not the 301.
    folder.Write("kept", "old bytes");
    EXPECT_NE(Download(server.Url("/moved"), folder / "kept", events), std::nullopt);
    EXPECT_EQ(TestSupport::ReadBytes(folder / "kept"), "old bytes");
    EXPECT_TRUE(events.empty());
}

TEST_F(Downloads, ABrokenConnectionFailsAndLeavesWhatArrived)
{
    std::string body = Bytes(1'000'000);
    server.Route("/half", {.body = body, .breakAfter = 500'000});
    EXPECT_NE(Download(server.Url("/half"), folder / "half", events), std::nullopt);
    // 500,000 bytes are 61 * 8192 = 499,712 plus 288, so the incomplete last piece is written too.
    // The file is not removed: a caller has to go by the error, not by the file's existence.
    EXPECT_EQ(TestSupport::ReadBytes(folder / "half"), body.substr(0, 500'000));
    // 61 pieces raise no event, and none comes after the error.
    EXPECT_TRUE(events.empty()) << Show(events);
}

// A server that sends a package a few bytes at a time would hold the
// update for hours: below the speed for the whole of the time, it is given
// up. (The test's time is one second; a package's is 30.)
TEST_F(Downloads, ADripIsAbandoned)
{
    EXPECT_EQ(HttpLimits{}.lowSpeedBytesPerSecond, 10 * 1024);
    EXPECT_EQ(HttpLimits{}.lowSpeedTime, std::chrono::seconds(30));
    // 2 KiB a second, for 50 seconds.
    server.Route("/drip", {.body = Bytes(100'000), .pieces = {200}, .pieceDelay = std::chrono::milliseconds(100)});
    HttpLimits limits = TestLimits;
    limits.lowSpeedTime = std::chrono::seconds(1);
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::string> error = Download(server.Url("/drip"), folder / "drip", events, LoopbackHttp(), limits);
    // The bound tells the low-speed rule from the other limit: the whole body would take 50
    // seconds, and the limit for the transfer as a whole is 20.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("too slow"), std::string::npos) << *error;
}

TEST_F(Downloads, AHandlerErrorIsAnErrorOfTheDownload)
{
    server.Route("/file", Body(Bytes(1'000'000)));
    // Download would reduce the exception to its text, so the object is used directly: the
    // handler's own type has to come out of StartDownload. The body is long enough for the handler
    // to be called in mid-transfer, at 819,200 bytes.
    HttpClientDownloadWithProgress download(server.Url("/file"), folder / "file", LoopbackHttp(), TestLimits);
    download.add_ProgressChanged([](auto, auto, auto) { throw std::logic_error("handler failed"); });
    EXPECT_THROW(download.StartDownload(), std::logic_error);
}

TEST_F(Downloads, OtherSchemesAreRefusedBeforeAnyRequest)
{
    for (const std::string url : {"file:///etc/hostname", "scp://127.0.0.1/x", "ftp://127.0.0.1/x"}) {
        std::optional<std::string> error = Download(url, folder / "file", events);
        ASSERT_TRUE(error) << url;
        EXPECT_EQ(*error, "Only https addresses may be requested: " + url);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "file"));
}

struct AddressCase
{
    std::string name;
    std::string url;
    bool allowedWithLoopbackHttp;
    bool allowedOtherwise;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class Addresses : public testing::TestWithParam<AddressCase>
{
};

TEST_P(Addresses, AreHttpsOrLoopbackHttpWhereAllowed)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(!Plinthos::RefuseAddress(c.url, LoopbackHttp()), c.allowedWithLoopbackHttp);
    EXPECT_EQ(!Plinthos::RefuseAddress(c.url, HttpPolicy{}), c.allowedOtherwise);
}

INSTANTIATE_TEST_SUITE_P(
    HttpClient, Addresses,
    testing::Values(AddressCase{"Https", "https://updates.example.org/a.json", true, true},
                    AddressCase{"HttpLoopback", "http://127.0.0.1:8080/a.json", true, false},
                    AddressCase{"HttpLoopbackV6", "http://[::1]:8080/a.json", true, false},
                    AddressCase{"HttpElsewhere", "http://updates.example.org/a.json", false, false},
                    AddressCase{"HttpLoopbackLookalike", "http://127.0.0.1.example.org/", false, false},
                    AddressCase{"HttpLocalhostName", "http://localhost/", false, false},
                    AddressCase{"File", "file:///etc/passwd", false, false},
                    AddressCase{"NoScheme", "127.0.0.1/a.json", false, false},
                    AddressCase{"Garbage", "::::", false, false}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

class Requests : public testing::Test
{
protected:
    LoopbackServer server;
    HttpClient client{LoopbackHttp(), TestLimits};
};

TEST_F(Requests, HeadAndTheRangedGetGiveTheFinalStatus)
{
    server.Route("/open", Body("manifest"));
    server.Route("/nohead", {.body = "manifest", .refuseHead = true});
    server.Route("/redirected", {.status = 307, .location = "/open"});
    EXPECT_EQ(client.Head(server.Url("/open")), 200);
    EXPECT_EQ(client.Head(server.Url("/redirected")), 200);
    EXPECT_EQ(client.Head(server.Url("/missing")), 404);
    // For a server that refuses HEAD, a GET with the range 0-0 still gives a status while asking
    // for a single byte. Its success is 206, not 200, so a caller has to accept both.
    EXPECT_EQ(client.Head(server.Url("/nohead")), 405);
    EXPECT_EQ(client.GetHeaders(server.Url("/nohead"), "0-0"), 206);
    EXPECT_EQ(server.Requests().back().range, "bytes=0-0");
}

TEST_F(Requests, PostSendsJsonAndReturnsTheAnswer)
{
    server.Route("/ingest", {.status = 202, .body = "accepted"});
    Plinthos::HttpResponse response = client.PostJson(server.Url("/ingest"), R"({"level":"Error"})");
    EXPECT_EQ(response.status, 202);
    EXPECT_EQ(response.body, "accepted");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    EXPECT_EQ(server.Requests()[0].contentType, "application/json");
    EXPECT_EQ(server.Requests()[0].body, R"({"level":"Error"})");
}

TEST_F(Requests, AreBoundedInTimeSizeAndRedirects)
{
    server.Route("/slow", {.body = "late", .delay = std::chrono::milliseconds(1500)});
    server.Route("/big", Body(Bytes(100'000)));
    server.Route("/loop", {.status = 302, .location = "/loop"});
    auto ignore = [](const char*, std::size_t) {};

    HttpClient impatient(LoopbackHttp(), {std::chrono::milliseconds(300), 1 << 20});
    EXPECT_THROW(impatient.Head(server.Url("/slow")), HttpRequestError);

    HttpClient small(LoopbackHttp(), {std::chrono::seconds(20), 50'000});
    EXPECT_THROW(small.Get(server.Url("/big"), [](auto&) {}, ignore), HttpRequestError);

    try {
        client.Get(server.Url("/loop"), [](auto&) {}, ignore);
        ADD_FAILURE() << "a redirect loop ended";
    } catch (const HttpRequestError& e) {
        EXPECT_STREQ(e.what(), "Too many redirects");
    }
    std::size_t loops = 0;
    for (const auto& request : server.Requests())
        loops += request.path == "/loop";
    // The first request and ten followed redirects make 11; the next redirect raises the error.
    // Other requests went to the same server, hence the count by path.
    EXPECT_EQ(loops, 11u);
}

// Over TLS, with the authorities made at set-up.
class TlsDownloads : public testing::Test
{
protected:
    HttpPolicy Trusting(const std::string& caFile) const
    {
        HttpPolicy policy;
        policy.caFile = caFile;
        return policy;
    }

    // Members are initialised in the order of their declaration, so the certificates have to come
    // before the server built from them.
    TestSupport::TestCertificates certificates;
    LoopbackServer server{certificates};
    TestSupport::TempFolder folder;
    std::vector<Event> events;
};

TEST_F(TlsDownloads, SucceedOnlyWithTheAuthorityThatSignedTheServer)
{
    server.Route("/package.zip", Body("signed bytes"));
    EXPECT_EQ(Download(server.Url("/package.zip"), folder / "ok", events, Trusting(certificates.CaFile())),
              std::nullopt);
    EXPECT_EQ(TestSupport::ReadBytes(folder / "ok"), "signed bytes");

    EXPECT_NE(Download(server.Url("/package.zip"), folder / "refused", events, Trusting(certificates.OtherCaFile())),
              std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / "refused"));
}

TEST_F(TlsDownloads, ARedirectToPlainHttpIsRefused)
{
    LoopbackServer plain;
    plain.Route("/package.zip", Body("unprotected"));
    server.Route("/package.zip", {.status = 302, .location = plain.Url("/package.zip")});
    std::optional<std::string> error =
        Download(server.Url("/package.zip"), folder / "file", events, Trusting(certificates.CaFile()));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Only https addresses may be requested: " + plain.Url("/package.zip"));
    // The address rule is applied again at the redirect, before a request goes out, so the plain
    // server has seen none.
    EXPECT_TRUE(plain.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "file"));
}

} // namespace
