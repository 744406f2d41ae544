#pragma once
// An HTTP or HTTPS server on 127.0.0.1 with a port the system picks, for
// tests of the HTTP client. Each route answers with a given status and body,
// sent whole, in pieces of given sizes, chunked, or broken off after some
// bytes; it may wait before answering and refuse HEAD with 405. Ranges are
// answered with 206. Every request is logged.

#include "support/TestCertificates.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

struct LoopbackRoute
{
    int status = 200;
    std::string body{};
    std::string location{};               // Location header, for redirects
    bool chunked = false;                 // no Content-Length: chunked transfer
    std::vector<std::size_t> pieces{};    // with Content-Length, sent in these sizes (cycling)
    std::chrono::milliseconds pieceDelay{0};  // before each of the pieces
    std::optional<std::size_t> breakAfter{}; // the connection is dropped after this many body bytes
    std::chrono::milliseconds delay{0};   // before the answer
    bool refuseHead = false;              // HEAD is answered 405
};

struct LoggedRequest
{
    std::string method;
    std::string path;
    std::string range;
    std::string contentType;
    std::string body;
};

class LoopbackServer
{
public:
    LoopbackServer() : server_(std::make_unique<httplib::Server>()) { Start(); }

    explicit LoopbackServer(const TestCertificates& certificates)
        : scheme_("https"), server_(std::make_unique<httplib::SSLServer>(certificates.ServerCertificate().c_str(),
                                                                         certificates.ServerKey().c_str()))
    {
        Start();
    }

    ~LoopbackServer()
    {
        server_->stop();
        if (thread_.joinable())
            thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void Route(const std::string& path, LoopbackRoute route)
    {
        std::lock_guard<std::mutex> guard(lock_);
        routes_[path] = std::move(route);
    }

    std::string Url(const std::string& path) const
    {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<LoggedRequest> Requests() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

private:
    void Start()
    {
        if (!server_->is_valid())
            throw std::runtime_error("the loopback server could not be set up");
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response);
        };
        server_->Get(".*", handler);
        server_->Post(".*", handler);
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("the loopback server could not bind");
        // The socket listens already: requests wait in its queue until the
        // loop below accepts them. A stop before that loop runs would be
        // missed, so the loop is waited for (at most 10 s).
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int waited = 0; !server_->is_running() && waited < 1000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void Answer(const httplib::Request& request, httplib::Response& response)
    {
        LoopbackRoute route;
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back({request.method, request.path, request.get_header_value("Range"),
                                 request.get_header_value("Content-Type"), request.body});
            auto found = routes_.find(request.path);
            if (found == routes_.end()) {
                response.status = 404;
                return;
            }
            route = found->second;
        }
        std::this_thread::sleep_for(route.delay);
        if (route.refuseHead && request.method == "HEAD") {
            response.status = 405;
            return;
        }
        // Left unset, a 200 becomes 206 for a ranged request, with the range cut.
        if (route.status != 200)
            response.status = route.status;
        if (!route.location.empty())
            response.set_header("Location", route.location);
        auto body = std::make_shared<std::string>(std::move(route.body));
        const std::string type = "application/octet-stream";
        if (route.chunked) {
            response.set_chunked_content_provider(type, [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body->data() + offset, std::min<std::size_t>(1000, body->size() - offset));
            });
        } else if (route.breakAfter) {
            std::size_t end = *route.breakAfter;
            response.set_content_provider(body->size(), type,
                                          [body, end](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              if (offset >= end)
                                                  return false; // drops the connection
                                              std::size_t n = std::min({length, end - offset, std::size_t{4096}});
                                              return sink.write(body->data() + offset, n);
                                          });
        } else if (!route.pieces.empty()) {
            auto pieces = route.pieces;
            auto next = std::make_shared<std::size_t>(0);
            response.set_content_provider(body->size(), type,
                                          [body, pieces, next, pause = route.pieceDelay](
                                              std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              std::this_thread::sleep_for(pause);
                                              std::size_t n = std::min(length, pieces[(*next)++ % pieces.size()]);
                                              return sink.write(body->data() + offset, n);
                                          });
        } else {
            response.set_content(*body, type);
        }
    }

    std::string scheme_ = "http";
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::map<std::string, LoopbackRoute> routes_;
    std::vector<LoggedRequest> requests_;
};

} // namespace TestSupport
