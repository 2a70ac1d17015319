/*
 * Provides an HTTP peer and a timer source that share one manual clock, both running on the test's
 * own thread. ManualScheduler::advance moves the clock in small steps; at each step runDue lets
 * the server accept, read and answer, then fires the timers that are due, stepping the server
 * again after each. Since the sockets do not block and the clock moves only on request, a test
 * controls when an answer is sent.
 */
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/UrlLoader.hpp"

namespace torvane::testing {

// How the loopback server treats one path.
enum class Reply { Answers, NotFound, NeverAnswers, AnswersSlowly, Truncated };

struct Route {
    Reply reply = Reply::Answers;
    std::string body;
    double delayMs = 0;  // AnswersSlowly: time after the request, on the test's clock
};

// A small HTTP/1.0 server on 127.0.0.1 and a free port, stepped from the test's loop; it never
// blocks and keeps no thread. Its own time is the test's manual clock, so a slow answer is slow
// on that clock only.
class LoopbackServer {
public:
    LoopbackServer()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listen_ < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below for url() to
        // use.
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0)
            throw std::runtime_error("bind");
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::fcntl(listen_, F_SETFL, O_NONBLOCK);
    }
    ~LoopbackServer()
    {
        for (auto& c : connections_) ::close(c.fd);
        ::close(listen_);
    }
    // The destructor closes the descriptors, so a copy would close them a second time.
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Replaces an earlier route for the path. A request that has been parsed keeps its own copy of
    // the route and is not affected.
    void route(const std::string& path, Route r) { routes_[path] = std::move(r); }
    // Manual-clock instants at which each path was asked for.
    const std::vector<double>& requests(const std::string& path) { return requests_[path]; }

    void step(double nowMs)
    {
        for (;;) {
            const int fd = ::accept(listen_, nullptr, nullptr);
            // The listening socket does not block, so a failing accept normally just means that no
            // more clients are waiting.
            if (fd < 0) break;
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            Connection c;
            c.fd = fd;
            connections_.push_back(std::move(c));
        }
        for (auto& c : connections_) serve(c, nowMs);
        // serve() only marks a connection as closed; its descriptor is closed here, as the entry
        // is dropped. Connection has no destructor of its own, so the vector can move entries
        // about without closing anything.
        std::erase_if(connections_, [](const Connection& c) {
            if (c.closed) ::close(c.fd);
            return c.closed;
        });
    }

private:
    struct Connection {
        int fd = -1;
        std::string in;
        bool parsed = false;
        Route route;
        double answerAt = 0;
        std::string out;
        bool answered = false;
        bool closed = false;
    };

    // Reads, parses, answers and sends, going as far as the socket and the clock allow. What is
    // unfinished stays in the Connection and is taken up again by the next step.
    void serve(Connection& c, double nowMs)
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.in.append(buf, static_cast<size_t>(n));
                continue;
            }
            // Zero means the client has finished sending. The connection is kept only if an
            // earlier step parsed its request and the answer is still due. A negative result, such
            // as no data yet, changes nothing.
            if (n == 0) c.closed = !c.parsed || c.answered;
            break;
        }
        // The blank line ends the request's headers. They may arrive in pieces over several steps,
        // which is why the search covers everything gathered so far.
        if (!c.parsed && c.in.find("\r\n\r\n") != std::string::npos) {
            c.parsed = true;
            // In "GET /ok.png HTTP/1.0" the first space is at 3, so the path starts at 4; the next
            // space is at 11, which gives the 7 characters of "/ok.png".
            const auto start = c.in.find(' ') + 1;
            const std::string path = c.in.substr(start, c.in.find(' ', start) - start);
            requests_[path].push_back(nowMs);
            auto it = routes_.find(path);
            c.route = it == routes_.end() ? Route{Reply::NotFound, {}, 0} : it->second;
            // A request seen at 10 with a delay of 100 is answered once the clock reaches 110; for
            // the other replies the time is already reached.
            c.answerAt = nowMs + (c.route.reply == Reply::AnswersSlowly ? c.route.delayMs : 0);
        }
        if (c.parsed && !c.answered && c.route.reply != Reply::NeverAnswers && nowMs >= c.answerAt) {
            c.answered = true;
            const std::string& body = c.route.body;
            switch (c.route.reply) {
            case Reply::NotFound: c.out = "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"; break;
            case Reply::Truncated:
                // Announces 100 bytes more than it sends, so the close that follows cuts the body
                // short.
                c.out = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size() + 100) + "\r\n\r\n" + body;
                break;
            default: c.out = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            }
        }
        while (!c.out.empty()) {
            // MSG_NOSIGNAL turns a client that has gone into an error result, where SIGPIPE could
            // end the test process. Bytes the socket does not take stay in out for the next step.
            const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            c.out.erase(0, static_cast<size_t>(n));
        }
        if (c.answered && c.out.empty()) c.closed = true;
    }

    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::map<std::string, Route> routes_;
    std::map<std::string, std::vector<double>> requests_;
    std::vector<Connection> connections_;
};

// One-shot timers on a manual clock, for the URL loader alone.
class ManualScheduler : public net::UrlLoader::Scheduler {
public:
    std::uint64_t setTimeout(double delayMs, std::function<void()> fn) override
    {
        const std::uint64_t id = next_++;
        // A negative delay counts as zero, so a timer is never due before the present moment.
        timers_[id] = {now + std::max(0.0, delayMs), std::move(fn)};
        return id;
    }
    void cancelTimeout(std::uint64_t id) override { timers_.erase(id); }

    // Fires what is due now, stepping the server between timers.
    void runDue(LoopbackServer* server)
    {
        // The limit ends the loop even if a callback keeps setting timers with no delay.
        for (int guard = 0; guard < 10000; ++guard) {
            if (server) server->step(now);
            // The map is ordered by id and min_element returns the first of equals, so timers due
            // at the same time fire in the order they were set.
            auto due = std::min_element(timers_.begin(), timers_.end(),
                                        [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
            if (due == timers_.end() || due->second.first > now) return;
            // The function is moved out and its entry erased before the call, because the callback
            // may itself set or cancel timers.
            auto fn = std::move(due->second.second);
            timers_.erase(due);
            fn();
        }
    }
    // Moves the clock in 1 ms steps.
    void advance(double ms, LoopbackServer* server = nullptr)
    {
        const double end = now + ms;
        runDue(server);
        while (now < end) {
            // The last step is shortened to land on the end: from 0, advance(2.5) stops at 1, 2
            // and 2.5.
            now = std::min(end, now + 1.0);
            runDue(server);
        }
    }

    double now = 0;

private:
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, std::pair<double, std::function<void()>>> timers_;
};

}  // namespace torvane::testing
