#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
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

    TransportState poll(const std::function<void(codec::ByteView)>& onData) override {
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

// Runs `loop` on its steady clock until `done` holds or `boundMs` of real time pass.
bool driveUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs = 10000);

// Moves `loop`'s manual clock a millisecond at a time while the sockets work, until `done`
// holds or `boundMs` of real time pass.
bool advanceUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs = 20000);

// The Node.js loopback server as a child process; stdin kept open so that it lives as long
// as this object.
class TestServer {
public:
    TestServer();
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

}  // namespace torvane::net::test
