#pragma once
// An HTTP server on 127.0.0.1 that answers each request with bytes given as
// they go on the wire, status line and all: what no well-behaved server
// sends (a reason phrase with control characters) can be sent. An answer
// may be held back until the test lets it go, so that a test waits for an
// event rather than for a time. One connection per request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace UpdateTestBed {

class RawHttpServer
{
public:
    RawHttpServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 16) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the raw loopback server could not listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~RawHttpServer()
    {
        stopping_ = true;
        ReleaseAll();
        thread_.join();
        ::close(listener_);
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // The answer to "<method> <path>": the head without its closing blank
    // line ("HTTP/1.1 200 OK"), then the body; Content-Length and
    // Connection: close are added.
    void Route(const std::string& method, const std::string& path, std::string head, std::string body = "")
    {
        std::lock_guard<std::mutex> guard(lock_);
        routes_[method + " " + path] = {std::move(head), std::move(body)};
    }

    // The answers to requests of the path wait until Release.
    void Hold(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(lock_);
        held_[path] = true;
    }

    void Release(const std::string& path)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            held_[path] = false;
        }
        changed_.notify_all();
    }

    // Blocks until a request of the path has arrived (its answer may be held).
    void WaitForRequest(const std::string& path)
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return requested_.count(path) != 0 || stopping_; });
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void ReleaseAll()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            held_.clear();
        }
        changed_.notify_all();
    }

    void Serve()
    {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            {
                std::lock_guard<std::mutex> guard(lock_);
                ++open_;
            }
            std::thread([this, connection] { Answer(connection); }).detach();
        }
        // Answers under way finish before the server goes.
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return open_ == 0; });
    }

    void Answer(int connection)
    {
        // A client that goes silent does not keep the server from stopping.
        timeval patience{10, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t space = request.find(' '), end = request.find(' ', space + 1);
        const std::string method = request.substr(0, space);
        const std::string path = space == std::string::npos ? "" : request.substr(space + 1, end - space - 1);
        std::pair<std::string, std::string> answer{"HTTP/1.1 404 Not Found", ""};
        {
            std::unique_lock<std::mutex> guard(lock_);
            requested_[path] = true;
            changed_.notify_all();
            changed_.wait(guard, [&] { return !held_[path] || stopping_; });
            if (auto found = routes_.find(method + " " + path); found != routes_.end())
                answer = found->second;
        }
        std::string bytes = answer.first + "\r\nContent-Length: " + std::to_string(answer.second.size())
                            + "\r\nConnection: close\r\n\r\n" + (method == "HEAD" ? "" : answer.second);
        for (std::size_t sent = 0; sent < bytes.size();) {
            ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(connection, SHUT_WR);
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(connection);
        std::lock_guard<std::mutex> guard(lock_);
        --open_;
        changed_.notify_all();
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    int open_ = 0; // answers under way
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, std::pair<std::string, std::string>> routes_;
    std::map<std::string, bool> held_;
    std::map<std::string, bool> requested_;
};

} // namespace UpdateTestBed
