/*
 * A TCP client transport that does its work in poll(), without waiting for the network there. The
 * first poll() opens it; later ones check the name lookup, then the pending connect, and once the
 * state is Open they flush the queue and read. send() only appends to pending_, where sent_ marks
 * how much the kernel has taken. Closed and Failed are final: poll() then just returns the state,
 * and send() drops its bytes.
 */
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
// Size of the read buffer in poll(), and the least sent prefix flush() cuts off. Sixteen reads of
// it bound one poll to 1 MiB.
constexpr std::size_t kReadSize = 64 * 1024;
// A read budget per poll keeps one flooding peer from holding the loop.
constexpr int kReadsPerPoll = 16;
}  // namespace

RtmpSocket::RtmpSocket(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

RtmpSocket::~RtmpSocket() { close(); }

// An err of 0 means there is no errno to describe, as with resolver errors, whose text is already
// in what.
void RtmpSocket::fail(const std::string& what, int err)
{
    error_ = err != 0 ? what + ": " + std::strerror(err) : what;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = TransportState::Failed;
}

void RtmpSocket::open()
{
    started_ = true;
    // The hints, like the host and port texts, are members because the background lookup still
    // reads them after open() returns.
    hints_ = std::make_unique<addrinfo>();
    hints_->ai_family = AF_UNSPEC;
    hints_->ai_socktype = SOCK_STREAM;
    // A numeric address is tried first: it needs no name server, so this synchronous call does not
    // wait on the network. Anything else goes to getaddrinfo_a() below.
    hints_->ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    port_text_ = std::to_string(port_);
    addrinfo* found = nullptr;
    if (::getaddrinfo(host_.c_str(), port_text_.c_str(), hints_.get(), &found) == 0) {
        connectTo(found);
        ::freeaddrinfo(found);
        return;
    }
    hints_->ai_flags = AI_NUMERICSERV;
    lookup_ = std::make_unique<gaicb>();
    lookup_->ar_name = host_.c_str();
    lookup_->ar_service = port_text_.c_str();
    lookup_->ar_request = hints_.get();
    gaicb* list[1] = {lookup_.get()};
    const int rc = ::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (rc != 0) {
        lookup_.reset();
        fail("cannot resolve " + host_ + ": " + ::gai_strerror(rc), 0);
    }
}

// Copies the addresses, because the caller frees the list while later attempts still need them.
void RtmpSocket::connectTo(const addrinfo* addresses)
{
    addresses_.clear();
    for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address entry{};
        std::memcpy(&entry.address, a->ai_addr, a->ai_addrlen);
        entry.length = a->ai_addrlen;
        entry.family = a->ai_family;
        addresses_.push_back(entry);
    }
    next_ = 0;
    connectNext();
}

// Works through the remaining addresses until one connects or is in progress. next_ moves on
// before each attempt, so a failed address is not tried twice; when none is left, the last error
// is reported.
void RtmpSocket::connectNext()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    while (next_ < addresses_.size()) {
        const Address& a = addresses_[next_++];
        const int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError_ = errno;
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0 || errno == EINPROGRESS) {
            fd_ = fd;
            return;
        }
        // Saved before close(), which may change errno.
        lastError_ = errno;
        ::close(fd);
    }
    fail("cannot connect to " + host_ + ":" + port_text_, lastError_);
}

// Frees the lookup and its result. When the resolver cannot cancel the request, this waits until
// it finishes, so close() can block here.
void RtmpSocket::cancelLookup()
{
    if (!lookup_) return;
    // A request the resolver is still working on cannot be freed under it.
    if (::gai_cancel(lookup_.get()) == EAI_NOTCANCELED) {
        const gaicb* list[1] = {lookup_.get()};
        while (::gai_error(lookup_.get()) == EAI_INPROGRESS) ::gai_suspend(list, 1, nullptr);
    }
    if (lookup_->ar_result != nullptr) ::freeaddrinfo(lookup_->ar_result);
    lookup_.reset();
}

TransportState RtmpSocket::poll(const std::function<void(codec::ByteView)>& onData)
{
    if (!started_) open();
    if (state_ == TransportState::Failed || state_ == TransportState::Closed) return state_;
    if (lookup_) {
        const int rc = ::gai_error(lookup_.get());
        if (rc == EAI_INPROGRESS) return state_;
        addrinfo* found = lookup_->ar_result;
        // Frees the request only; the address list is separate and is released below.
        lookup_.reset();
        if (rc != 0 || found == nullptr) {
            if (found != nullptr) ::freeaddrinfo(found);
            fail("cannot resolve " + host_ + ": " + ::gai_strerror(rc), 0);
            return state_;
        }
        connectTo(found);
        ::freeaddrinfo(found);
        if (state_ == TransportState::Failed) return state_;
    }
    if (state_ == TransportState::Connecting) {
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        // Fails until the connection is up. SO_ERROR then tells the cases apart: 0 means still in
        // progress, another value means this address failed.
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                lastError_ = err;
                connectNext();  // the host's next address, if it has one
            }
            return state_;
        }
        state_ = TransportState::Open;
    }
    // Sends what was queued while connecting, such as the opening handshake, before the first
    // read.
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

bool RtmpSocket::flush()
{
    while (sent_ < pending_.size()) {
        // MSG_NOSIGNAL turns a write to a broken connection into an error instead of a SIGPIPE,
        // which would end the process by default.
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
    // With 100000 of 200000 bytes sent, the prefix passes both tests below and is cut off. Waiting
    // for half the buffer means an erase moves no more bytes than it removes.
    if (sent_ == pending_.size()) {
        pending_.clear();
        sent_ = 0;
    } else if (sent_ >= kReadSize && sent_ * 2 >= pending_.size()) {
        // A peer that reads slowly never lets the queue empty: drop what has left, so the
        // buffer holds only what waits.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent_));
        sent_ = 0;
    }
    return true;
}

void RtmpSocket::send(codec::ByteView bytes)
{
    if (state_ == TransportState::Closed || state_ == TransportState::Failed) return;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void RtmpSocket::close()
{
    cancelLookup();
    if (fd_ >= 0) {
        // One last attempt without waiting; queued bytes the kernel does not take now are lost.
        if (state_ == TransportState::Open) flush();
        ::close(fd_);
    }
    fd_ = -1;
    // A failure stays visible as Failed after close().
    if (state_ != TransportState::Failed) state_ = TransportState::Closed;
}

}  // namespace torvane::net
