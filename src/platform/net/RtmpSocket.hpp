#pragma once

#include <netdb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "platform/net/RtmpTransport.hpp"

namespace torvane::net {

// A non-blocking TCP stream. Construction only records the peer; the first poll starts the
// connect. A numeric address connects at once; a host name goes to the system's
// asynchronous resolver, whose answer later polls pick up, so no step waits on the network.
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
    std::size_t queuedBytes() const override { return pending_.size() - sent_; }

private:
    void open();
    // Takes the addresses of a look-up and starts on the first.
    void connectTo(const addrinfo* addresses);
    // Tries the addresses from next_ on until one starts connecting; fails after the last.
    void connectNext();
    void fail(const std::string& what, int err);
    bool flush();
    void cancelLookup();

    std::string host_;
    std::uint16_t port_;
    std::string port_text_;
    int fd_ = -1;
    TransportState state_ = TransportState::Connecting;
    bool started_ = false;
    // A pending look-up; the request must stay put until the resolver is done with it.
    std::unique_ptr<gaicb> lookup_;
    std::unique_ptr<addrinfo> hints_;
    struct Address {
        sockaddr_storage address;
        socklen_t length;
        int family;
    };
    std::vector<Address> addresses_;
    std::size_t next_ = 0;
    int lastError_ = 0;
    codec::Bytes pending_;
    std::size_t sent_ = 0;
    std::string error_;
};

}  // namespace torvane::net
