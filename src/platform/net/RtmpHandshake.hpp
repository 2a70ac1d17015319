#pragma once

#include <cstdint>

#include "platform/codec/Bytes.hpp"

namespace torvane::net {

// The client side of the plain handshake: C0 and C1 out, S0 and S1 in, C2 (an echo of S1)
// out, S2 in. The peer's echo of C1 is not checked: servers in use differ there.
class RtmpHandshake {
public:
    static constexpr std::size_t kPacketSize = 1536;
    static constexpr std::uint8_t kVersion = 3;

    // C0 and C1, with `epochMs` as the C1 time and `seed` for its random part.
    codec::Bytes start(std::uint32_t epochMs, std::uint64_t seed);
    // Consumes what it needs of `bytes` and returns how many it took; appends C2 to `out`
    // once S1 is in. Throws RtmpError for a version other than 3.
    std::size_t feed(codec::ByteView bytes, codec::Bytes& out);
    bool done() const { return received_ == 1 + 2 * kPacketSize; }

private:
    std::size_t received_ = 0;
    codec::Bytes s1_;
};

}  // namespace torvane::net
