#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/EventLoop.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/codec/Bytes.hpp"
#include "platform/net/RtmpMessage.hpp"
#include "platform/net/RtmpTransport.hpp"

namespace torvane::net::test {

// A transport the test writes the server's side of: bytes pushed in come out of the next
// poll, bytes the client sends are kept for inspection.
class FakeTransport final : public RtmpTransport {
public:
    struct Shared {
        std::deque<codec::Bytes> incoming;
        codec::Bytes sent;
        TransportState state = TransportState::Open;
        bool closed = false;
    };
    explicit FakeTransport(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    TransportState poll(const std::function<void(codec::ByteView)>& onData) override
    {
        while (!shared_->incoming.empty()) {
            codec::Bytes bytes = std::move(shared_->incoming.front());
            shared_->incoming.pop_front();
            onData(bytes);
        }
        return shared_->state;
    }
    void send(codec::ByteView bytes) override { shared_->sent.insert(shared_->sent.end(), bytes.begin(), bytes.end()); }
    void close() override { shared_->closed = true; }
    std::string error() const override { return "fake transport ended"; }
    std::size_t queuedBytes() const override { return 0; }

private:
    std::shared_ptr<Shared> shared_;
};

// S0, S1 and S2 of a server.
codec::Bytes serverHandshake();
// `message` cut into chunks of `chunkSize` with full headers.
codec::Bytes chunked(const RtmpMessage& message, std::uint32_t chunkSize = 128);
// An AMF0 command message on chunk stream 3.
RtmpMessage command(const std::vector<codec::AmfValue>& values);
// The server's answer to connect: "_result" with a success info object.
RtmpMessage connectResult(double objectEncoding = 0);
// The messages the client sent after its handshake (C0, C1 and C2 skipped).
std::vector<RtmpMessage> sentMessages(const codec::Bytes& sent);

// True under CI=true: a test whose service is missing fails there instead of skipping.
bool servicesRequired();

// In a test body or SetUp: a peer that could not start fails the test under CI=true and skips
// it elsewhere.
#define TORVANE_REQUIRE_PEER(peer, what)                                                              \
    if (!(peer).unavailable().empty()) {                                                              \
        if (::torvane::net::test::servicesRequired()) FAIL() << what << ": " << (peer).unavailable(); \
        GTEST_SKIP() << what << ": " << (peer).unavailable();                                         \
    }

// Runs `loop` on its steady clock until `done` holds or `boundMs` of real time pass.
bool driveUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs = 10000);

// Moves `loop`'s manual clock a millisecond at a time while the sockets work, until `done`
// holds or `boundMs` of real time pass.
bool advanceUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs = 20000);

// Which Node.js peer: our loopback room server (tests/net/server) or node-media-server
// (tests/net/media-server), each with its own packages.
enum class NodePeer { Room, MediaServer };

// A Node.js peer as a child process; stdin kept open so that it lives as long as this object.
class TestServer {
public:
    // `args`: the server's own options ("--ignore-shared-objects", "1" ...).
    explicit TestServer(const std::vector<std::string>& args = {}, NodePeer peer = NodePeer::Room);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Empty when the server could start; otherwise why not (node missing ...).
    const std::string& unavailable() const { return unavailable_; }
    int port() const { return port_; }
    std::string uri(const std::string& app = "torvane") const;

private:
    std::string unavailable_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};

// The path of an installed program (PATH, then /usr/sbin), or "".
std::string findProgram(const std::string& name);

// Runs a program to its end, or kills it after `boundMs`; its stdout and stderr together.
std::string runProgram(const std::vector<std::string>& argv, int boundMs = 10000);

// nginx with its RTMP module (Debian's libnginx-mod-rtmp) in the foreground, on a free
// loopback port, with the application "torvane", its own chunk size and acknowledgement
// window, and pings every `pingMs` that drop a client silent for as long again.
class NginxServer {
public:
    explicit NginxServer(int pingMs = 250);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    static constexpr std::uint32_t kChunkSize = 8192;
    static constexpr std::uint32_t kAckWindow = 65536;

    const std::string& unavailable() const { return unavailable_; }
    int port() const { return port_; }
    std::string uri(const std::string& app = "torvane") const;
    // What nginx wrote to its error log (info level) so far.
    std::string log() const;

private:
    std::string unavailable_;
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A peer that stops reading: it answers `connect`, then floods ping requests on 127.0.0.1 and
// never reads again, until the client drops it or the flood's bound is reached.
class FloodingServer {
public:
    FloodingServer();
    ~FloodingServer();
    FloodingServer(const FloodingServer&) = delete;
    FloodingServer& operator=(const FloodingServer&) = delete;

    std::string uri(const std::string& app = "torvane") const;
    int port() const { return port_; }
    // The client closed its end while the flood went on.
    bool droppedByClient() const { return dropped_; }

private:
    void serve();

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dropped_{false};
    std::thread thread_;
};

}  // namespace torvane::net::test
