#pragma once

#include <stdexcept>
#include <string>

namespace torvane::net {

// A peer broke the protocol: a malformed, truncated or oversized chunk, a bad handshake or a
// message that does not decode. The connection that meets one closes and reports the message.
class RtmpError : public std::runtime_error {
public:
    explicit RtmpError(const std::string& message);
    ~RtmpError() override;
};

}  // namespace torvane::net
