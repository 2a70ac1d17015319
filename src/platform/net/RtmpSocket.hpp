#pragma once

#include <cstdint>
#include <string>

#include "platform/net/RtmpTransport.hpp"

namespace torvane::net {

// A non-blocking TCP stream. Construction only records the peer; the first poll starts the
// connect. A numeric address connects without a look-up; a host name is resolved on that
// first poll (the one step that can wait on the system resolver).
class RtmpSocket final : public RtmpTransport {
public:
    RtmpSocket(std::string host, std::uint16_t port);
    ~RtmpSocket() override;
    RtmpSocket(const RtmpSocket&) = delete;
    RtmpSocket& operator=(const RtmpSocket&) = delete;

    TransportState poll(const std::function<void(codec::ByteView)>& onData) override;
    void send(codec::ByteView bytes) override;
    void close() override;
    std::string error() const override { return error_; }

private:
    void open();
    void fail(const std::string& what, int err);
    bool flush();

    std::string host_;
    std::uint16_t port_;
    int fd_ = -1;
    TransportState state_ = TransportState::Connecting;
    bool started_ = false;
    codec::Bytes pending_;
    std::size_t sent_ = 0;
    std::string error_;
};

}  // namespace torvane::net
