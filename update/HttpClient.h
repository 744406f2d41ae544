#pragma once
// The program's one HTTP(S) client, on libcurl: a HEAD, a headers-only
// ranged GET, a streamed GET and a POST of JSON. TLS peers and host names are
// always verified. Addresses must be https, for the request and for every
// redirect, which are followed here hop by hop so that each target is checked
// before anything is sent to it; plain http is accepted only to the loopback
// address and only where the policy says so.
//
// Every request is bounded: 10 s to connect (unless the caller says less),
// abandoned when less than 10 KiB a second arrives over 30 s, and cut off at
// the caller's total time and body size, and at the policy's last moment.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace Plinthos {

struct HttpPolicy
{
    std::string caFile;             // PEM file of the trusted CAs; empty means the system's store
    bool allowLoopbackHttp = false; // plain http to 127.0.0.1 and [::1]
    // No request under the policy goes on past this moment: the budget of a
    // whole operation of several requests.
    std::optional<std::chrono::steady_clock::time_point> notAfter;
};

struct HttpLimits
{
    std::chrono::milliseconds totalTime; // for the request with all its redirects
    std::int64_t maxBodyBytes;
    std::chrono::milliseconds connectTime{10'000};
    // A transfer slower than this over the whole of the time is abandoned.
    long lowSpeedBytesPerSecond = 10 * 1024;
    std::chrono::seconds lowSpeedTime{30};
};

// A refused address, a transport failure, a time-out or an unsuccessful status
// (with the server's reason phrase). What of its message came from the
// network (addresses, the reason, the transport's own text) has its control
// characters written out.
class HttpRequestError : public std::runtime_error
{
public:
    enum class Kind { Other, Certificate };

    explicit HttpRequestError(const std::string& message, long status = 0, Kind kind = Kind::Other)
        : std::runtime_error(message), status_(status), kind_(kind)
    {
    }
    long Status() const { return status_; } // 0 when no final status was received
    // The server's certificate could not be verified (the transport's reason
    // is in the update log, not in the message).
    bool CertificateRefused() const { return kind_ == Kind::Certificate; }

private:
    long status_;
    Kind kind_;
};

struct HttpResponseHead
{
    long status = 0;
    std::optional<std::int64_t> contentLength;
};

struct HttpResponse
{
    long status = 0;
    std::string body;
};

// The reason why the address may not be requested under the policy; empty
// when it may.
std::optional<std::string> RefuseAddress(const std::string& url, const HttpPolicy& policy);

class HttpClient
{
public:
    HttpClient(HttpPolicy policy, HttpLimits limits);

    // The status of the final response, whatever it is.
    long Head(const std::string& url);

    // A GET of the given byte range ("0-0"), read only up to the headers of
    // the final response; its status.
    long GetHeaders(const std::string& url, const std::string& byteRange);

    // A GET whose final status is checked before anything is handed on: a
    // status outside 200-299 throws, and then neither callback runs.
    // Otherwise onHead runs once, then onBody with the body in the pieces
    // the transport delivers. An exception of a callback ends the transfer
    // and is rethrown here.
    void Get(const std::string& url, const std::function<void(const HttpResponseHead&)>& onHead,
             const std::function<void(const char*, std::size_t)>& onBody);

    // A POST with a JSON body and its answer, of any status. Redirects are
    // not followed: the answer is the first response.
    HttpResponse PostJson(const std::string& url, const std::string& json);

private:
    struct Request;
    long Run(Request& request);

    HttpPolicy policy_;
    HttpLimits limits_;
};

} // namespace Plinthos
