#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/codec/Bytes.hpp"

namespace torvane::net {

enum class TransportState { Connecting, Open, Closed, Failed };

// The byte pipe under a connection. The connection polls it from the event loop, so an
// implementation never blocks and never calls back outside poll().
class RtmpTransport {
public:
    virtual ~RtmpTransport() = default;
    // Moves bytes both ways as far as possible without blocking; received bytes go to
    // `onData`. Returns the state after the move.
    virtual TransportState poll(const std::function<void(codec::ByteView)>& onData) = 0;
    // Queues bytes; they leave on the next polls.
    virtual void send(codec::ByteView bytes) = 0;
    virtual void close() = 0;
    // Bytes accepted by send() that have not left yet.
    virtual std::size_t queuedBytes() const = 0;
    // Why the transport failed or closed, for the report.
    virtual std::string error() const = 0;
};

}  // namespace torvane::net
