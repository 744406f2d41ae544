/*
 * Runs HTTP requests through libcurl and turns each outcome into a status, a body or an
 * HttpRequestError. The public methods of HttpClient differ in how they fill a Request; Run does
 * the work for them, with one libcurl transfer per hop whose callbacks write into that Request.
 * Each hop's address passes RefuseAddress before its transfer is set up. The callbacks may not
 * throw through libcurl, so they leave flags and a stored exception in the Request, which Run
 * reads in a fixed order once the transfer has ended.
 */
#include "update/HttpClient.h"

#include "update/PrintableText.h"
#include "update/UpdateLibraries.h"
#include "update/UpdaterLog.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace Plinthos {

namespace {

// Run counts hops from 0 and gives up when hop 10 still answers with a redirect, so a request
// makes at most eleven transfers: the first and ten redirects.
constexpr int MaxRedirects = 10;

// The HTTP library, opened at its first use.
const CurlFunctions& OpenedCurl()
{
    std::string error;
    const CurlFunctions* curl = LoadCurl(error);
    // A library that cannot be loaded becomes an HttpRequestError, so callers can handle it like a
    // failed request.
    if (curl == nullptr)
        throw HttpRequestError(error);
    return *curl;
}

void InitialiseCurlOnce()
{
    const CurlFunctions& curl = OpenedCurl();
    static std::once_flag once;
    // If the lambda throws, call_once leaves the flag unset, so a failed initialisation is tried
    // again by the next request.
    std::call_once(once, [&curl] {
        if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw HttpRequestError("Could not initialise the HTTP library");
    });
}

// The deleters give libcurl's objects back through its own functions, so that unique_ptr also
// frees them when Run throws half-way.
struct CurlUrlDeleter
{
    void operator()(CURLU* url) const { Curl().url_cleanup(url); }
};
struct CurlEasyDeleter
{
    void operator()(CURL* easy) const { Curl().easy_cleanup(easy); }
};
struct CurlListDeleter
{
    void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    // A part that the address lacks gives an error code here and so an empty optional. The text is
    // allocated by libcurl, so it is copied and then released with libcurl's own free.
    if (Curl().url_get(url, part, &text, 0) != CURLUE_OK)
        return std::nullopt;
    std::string value(text);
    Curl().free(text);
    return value;
}

bool IsRedirect(long status)
{
    // Other 3xx answers, such as 304, count as final responses.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsSuccess(long status)
{
    return status >= 200 && status <= 299;
}

// The reason phrase is the server's text, shown with its control
// characters written out.
HttpRequestError UnsuccessfulStatus(long status, const std::string& reason)
{
    // Status 404 with the reason "Not Found" ends the message in "success: 404 (Not Found).";
    // without a reason it ends in "success: 404."
    return HttpRequestError("Response status code does not indicate success: " + std::to_string(status) +
                                (reason.empty() ? "" : " (" + AutoUpdaterModel::NetworkText(reason) + ")") + ".",
                            status);
}

// The reason phrase of a status line ("HTTP/1.1 404 Not Found"); empty when
// the line has none (as in HTTP/2).
std::string ReasonPhrase(std::string_view line)
{
    // For "HTTP/1.1 404 Not Found" the line end is cut off, the spaces are found at 8 and 12, and
    // the text from 13 on is returned.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::size_t status = line.find(' ');
    if (status == std::string_view::npos)
        return "";
    std::size_t reason = line.find(' ', status + 1);
    return reason == std::string_view::npos ? "" : std::string(line.substr(reason + 1));
}

} // namespace

std::optional<std::string> RefuseAddress(const std::string& url, const HttpPolicy& policy)
{
    // OpenedCurl is used because this function can be called before any request has loaded the
    // library.
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(OpenedCurl().url());
    // The address may be a redirect's Location, the text of a server.
    if (!parsed || Curl().url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "Not a valid address: " + AutoUpdaterModel::NetworkText(url);
    std::optional<std::string> scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    std::string host = UrlPart(parsed.get(), CURLUPART_HOST).value_or("");
    bool loopback = host == "127.0.0.1" || host == "[::1]";
    if (scheme == "https" && !host.empty())
        return std::nullopt;
    if (scheme == "http" && policy.allowLoopbackHttp && loopback)
        return std::nullopt;
    return "Only https addresses may be requested: " + AutoUpdaterModel::NetworkText(url);
}

// One request with its redirects. The body mode says what becomes of the
// body of the final response (bodies of redirects are dropped).
struct HttpClient::Request
{
    // None sends a HEAD, StopAtHeaders breaks off when the body begins, Stream passes on the body
    // of a 2xx answer, and Collect gathers a body of any status.
    enum class Body { None, StopAtHeaders, Stream, Collect };

    std::string url;
    Body body = Body::None;
    bool followRedirects = true;
    bool post = false;
    std::string postJson;
    std::string byteRange;
    std::function<void(const HttpResponseHead&)> onHead;
    std::function<void(const char*, std::size_t)> onBody;
    std::string collected;

    // State of the current hop, read by the libcurl callback.
    CURL* easy = nullptr;
    std::int64_t maxBodyBytes = 0;
    bool headSeen = false;
    bool hopIsRedirect = false;
    // This flag and the next two record why a callback stopped the transfer; libcurl itself would
    // report no more than a write error.
    bool stoppedAtHeaders = false;
    bool refusedStatus = false;
    bool overLimit = false;
    long hopStatus = 0;
    std::string hopReason;
    std::int64_t received = 0;
    std::exception_ptr callbackError;

    void StartHop()
    {
        // callbackError needs no reset here, since Run rethrows it at once and no further hop
        // follows.
        headSeen = hopIsRedirect = stoppedAtHeaders = refusedStatus = overLimit = false;
        hopStatus = 0;
        hopReason.clear();
        received = 0;
    }

    HttpResponseHead Head() const
    {
        // Libcurl reports an unknown length as -1, which leaves contentLength empty; a length of 0
        // is kept as a known total.
        curl_off_t length = -1;
        Curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        HttpResponseHead head;
        head.status = hopStatus;
        if (length >= 0)
            head.contentLength = static_cast<std::int64_t>(length);
        return head;
    }

    // The headers of the current hop are complete; false stops the transfer.
    bool HeadersDone()
    {
        // Set first, so that the headers of a hop are evaluated once, either from Take or from
        // Run.
        headSeen = true;
        Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &hopStatus);
        char* location = nullptr;
        Curl().easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        // A 302 without a Location is a final answer, and so is any redirect when followRedirects
        // is off. This is settled before the body modes are looked at, so that a followed redirect
        // is not mistaken for a refused status.
        hopIsRedirect = followRedirects && IsRedirect(hopStatus) && location;
        if (hopIsRedirect)
            return true;
        if (body == Body::StopAtHeaders) {
            stoppedAtHeaders = true;
            return false;
        }
        if (body == Body::Stream) {
            if (!IsSuccess(hopStatus)) {
                refusedStatus = true;
                return false;
            }
            onHead(Head());
        }
        return true;
    }

    // Takes one piece of a body; false stops the transfer.
    bool Take(const char* data, std::size_t size)
    {
        // The first piece of a body shows that the final headers are in, so they are judged before
        // any of it is used.
        if (!headSeen && !HeadersDone())
            return false;
        // Dropped redirect bodies count as well, each hop from zero. The piece that crosses the
        // limit is not handed on: with a limit of 1000, pieces of 600 and 500 deliver 600 bytes
        // and then fail, while exactly 1000 bytes pass.
        received += static_cast<std::int64_t>(size);
        if (received > maxBodyBytes) {
            overLimit = true;
            return false;
        }
        if (hopIsRedirect)
            return true;
        if (body == Body::Stream)
            onBody(data, size);
        else if (body == Body::Collect)
            collected.append(data, size);
        return true;
    }

    // Keeps the reason phrase of the last status line of the hop (an
    // interim 1xx answer comes before the final one).
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& request = *static_cast<Request*>(user);
        // Libcurl does not end the header line with a null, so its length must come from the
        // arguments.
        std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0)
            request.hopReason = ReasonPhrase(line);
        return size * count;
    }

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& request = *static_cast<Request*>(user);
        // Nothing may unwind through libcurl: a callback's exception is kept
        // and rethrown once the transfer has stopped.
        try {
            // Libcurl aborts the transfer when the result differs from the number of bytes
            // offered, so 0 is the signal to stop.
            return request.Take(data, size * count) ? size * count : 0;
        } catch (...) {
            request.callbackError = std::current_exception();
            return 0;
        }
    }
};

HttpClient::HttpClient(HttpPolicy policy, HttpLimits limits) : policy_(std::move(policy)), limits_(limits)
{
}

long HttpClient::Run(Request& request)
{
    InitialiseCurlOnce();
    const CurlFunctions& curl = Curl();
    // One deadline covers all hops, and each gets what the earlier ones left: with a total of 30 s
    // and a first hop of 12 s, the second has about 18 s.
    auto deadline = std::chrono::steady_clock::now() + limits_.totalTime;
    if (policy_.notAfter && *policy_.notAfter < deadline) deadline = *policy_.notAfter;
    std::string url = request.url;
    for (int hop = 0;; ++hop) {
        if (std::optional<std::string> refused = RefuseAddress(url, policy_))
            throw HttpRequestError(*refused);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Stopping at 0 is essential, because libcurl takes a timeout of 0 to mean none at all.
        if (left.count() <= 0)
            throw HttpRequestError("The request timed out");

        std::unique_ptr<CURL, CurlEasyDeleter> easy(curl.easy_init());
        if (!easy)
            throw HttpRequestError("Could not create an HTTP request");
        std::unique_ptr<curl_slist, CurlListDeleter> headers;
        char errorText[CURL_ERROR_SIZE] = {};
        CURL* e = easy.get();
        curl.easy_setopt(e, CURLOPT_URL, url.c_str());
        curl.easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
        // Libcurl enforces the scheme too, but it would allow http to any host under this policy;
        // the loopback rule rests on RefuseAddress.
        curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, policy_.allowLoopbackHttp ? "http,https" : "https");
        // With its own redirects on, libcurl would contact the next address before RefuseAddress
        // had seen it.
        curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for time-outs, which would not suit a program with
        // several threads.
        curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Loopback requests go direct, even when the environment names a proxy.
        curl.easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTime.count()));
        curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytesPerSecond);
        curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.lowSpeedTime.count()));
        curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        // Ends the transfer early when the announced length is over the limit; Take covers bodies
        // of unannounced length.
        curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
        curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!policy_.caFile.empty()) {
            curl.easy_setopt(e, CURLOPT_CAINFO, policy_.caFile.c_str());
            // Clears libcurl's default certificate folder, which would otherwise be consulted
            // besides the given file.
            curl.easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
        if (request.body == Request::Body::None)
            curl.easy_setopt(e, CURLOPT_NOBODY, 1L);
        if (!request.byteRange.empty())
            curl.easy_setopt(e, CURLOPT_RANGE, request.byteRange.c_str());
        if (request.post) {
            headers.reset(curl.slist_append(nullptr, "Content-Type: application/json"));
            curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
            // Libcurl keeps only the pointer, so postJson must stay unchanged until the transfer
            // ends; the Request outlives it.
            curl.easy_setopt(e, CURLOPT_POSTFIELDS, request.postJson.c_str());
            curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postJson.size()));
        }
        curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Request::OnWrite);
        curl.easy_setopt(e, CURLOPT_WRITEDATA, &request);
        curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Request::OnHeader);
        curl.easy_setopt(e, CURLOPT_HEADERDATA, &request);

        request.easy = e;
        request.maxBodyBytes = limits_.maxBodyBytes;
        request.StartHop();
        CURLcode code = curl.easy_perform(e);
        // After a stop by a callback, code holds just a write error. The stored exception,
        // refusedStatus and overLimit must therefore be checked before code, or the real cause
        // would be lost.
        if (request.callbackError)
            std::rethrow_exception(request.callbackError);
        if (request.refusedStatus)
            throw UnsuccessfulStatus(request.hopStatus, request.hopReason);
        if (request.overLimit || code == CURLE_FILESIZE_EXCEEDED)
            throw HttpRequestError("The response exceeds the size limit");
        if (code == CURLE_PEER_FAILED_VERIFICATION) {
            // Not a network that is down: someone answers who cannot prove
            // to be the server. What the transport found is for the log.
            AutoUpdaterModel::UpdaterLog::Write(
                "ERROR", "The certificate of the server of " + AutoUpdaterModel::NetworkText(url) +
                             " could not be verified: " + AutoUpdaterModel::NetworkText(errorText));
            throw HttpRequestError("The server's certificate could not be verified", 0,
                                   HttpRequestError::Kind::Certificate);
        }
        // A StopAtHeaders request ends in a write error on purpose once a body begins, so that
        // case passes as a success.
        if (code != CURLE_OK && !request.stoppedAtHeaders)
            throw HttpRequestError(std::string(curl.easy_strerror(code)) + (errorText[0] ? ": " : "") +
                                   AutoUpdaterModel::NetworkText(errorText));

        // A response without a body reaches no write callback: its headers
        // are taken now.
        if (!request.headSeen && !request.HeadersDone() && request.refusedStatus)
            throw UnsuccessfulStatus(request.hopStatus, request.hopReason);
        if (!request.hopIsRedirect)
            return request.hopStatus;
        if (hop == MaxRedirects)
            throw HttpRequestError("Too many redirects");
        char* location = nullptr;
        curl.easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
        // The text belongs to the easy handle, which is destroyed at the end of this pass, so it
        // is copied now. Libcurl has already made a relative Location absolute.
        url = location;
    }
}

long HttpClient::Head(const std::string& url)
{
    // The body mode stays None, which makes Run send a HEAD; a status such as 404 is returned, not
    // thrown.
    Request request;
    request.url = url;
    return Run(request);
}

long HttpClient::GetHeaders(const std::string& url, const std::string& byteRange)
{
    Request request;
    request.url = url;
    // Even if the server ignores the range and sends everything, the transfer stops at the first
    // piece of the body.
    request.body = Request::Body::StopAtHeaders;
    request.byteRange = byteRange;
    return Run(request);
}

void HttpClient::Get(const std::string& url, const std::function<void(const HttpResponseHead&)>& onHead,
                     const std::function<void(const char*, std::size_t)>& onBody)
{
    Request request;
    request.url = url;
    request.body = Request::Body::Stream;
    request.onHead = onHead;
    request.onBody = onBody;
    Run(request);
}

HttpResponse HttpClient::PostJson(const std::string& url, const std::string& json)
{
    Request request;
    request.url = url;
    request.body = Request::Body::Collect;
    request.followRedirects = false;
    request.post = true;
    request.postJson = json;
    HttpResponse response;
    // The status must be taken first: collected is filled during Run and can be moved out only
    // afterwards.
    response.status = Run(request);
    response.body = std::move(request.collected);
    return response;
}

} // namespace Plinthos
