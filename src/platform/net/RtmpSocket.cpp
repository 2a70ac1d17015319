#include "platform/net/RtmpSocket.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::net {

namespace {
constexpr std::size_t kReadSize = 64 * 1024;
// A read budget per poll keeps one flooding peer from holding the loop.
constexpr int kReadsPerPoll = 16;
}  // namespace

RtmpSocket::RtmpSocket(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

RtmpSocket::~RtmpSocket() { close(); }

void RtmpSocket::fail(const std::string& what, int err) {
    error_ = err != 0 ? what + ": " + std::strerror(err) : what;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = TransportState::Failed;
}

void RtmpSocket::open() {
    started_ = true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(port_);
    const int rc = ::getaddrinfo(host_.c_str(), port.c_str(), &hints, &found);
    if (rc != 0 || found == nullptr) {
        fail("cannot resolve " + host_ + ": " + ::gai_strerror(rc), 0);
        return;
    }
    int lastErr = 0;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErr = errno;
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
            fd_ = fd;
            break;
        }
        lastErr = errno;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) fail("cannot connect to " + host_ + ":" + port, lastErr);
}

TransportState RtmpSocket::poll(const std::function<void(codec::ByteView)>& onData) {
    if (!started_) open();
    if (state_ == TransportState::Failed || state_ == TransportState::Closed) return state_;
    if (state_ == TransportState::Connecting) {
        int err = 0;
        socklen_t len = sizeof err;
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                fail("cannot connect to " + host_ + ":" + std::to_string(port_), err);
                return state_;
            }
            return state_;  // still connecting
        }
        state_ = TransportState::Open;
    }
    if (!flush()) return state_;
    std::uint8_t buffer[kReadSize];
    for (int i = 0; i < kReadsPerPoll; ++i) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            onData(codec::ByteView(buffer, static_cast<std::size_t>(n)));
            if (state_ != TransportState::Open) return state_;  // closed from the callback
            continue;
        }
        if (n == 0) {
            error_ = "closed by the peer";
            ::close(fd_);
            fd_ = -1;
            state_ = TransportState::Closed;
            return state_;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (errno == EINTR) continue;
        fail("receive failed", errno);
        return state_;
    }
    flush();
    return state_;
}

bool RtmpSocket::flush() {
    while (sent_ < pending_.size()) {
        const ssize_t n = ::send(fd_, pending_.data() + sent_, pending_.size() - sent_, MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        fail("send failed", errno);
        return false;
    }
    if (sent_ == pending_.size()) {
        pending_.clear();
        sent_ = 0;
    }
    return true;
}

void RtmpSocket::send(codec::ByteView bytes) {
    if (state_ == TransportState::Closed || state_ == TransportState::Failed) return;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void RtmpSocket::close() {
    if (fd_ >= 0) {
        if (state_ == TransportState::Open) flush();
        ::close(fd_);
    }
    fd_ = -1;
    if (state_ != TransportState::Failed) state_ = TransportState::Closed;
}

}  // namespace torvane::net
