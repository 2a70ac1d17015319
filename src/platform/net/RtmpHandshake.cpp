/*
 * Builds the client's opening 1537 bytes, then counts the server's version byte, S1 and S2 in
 * received_, so feed() accepts pieces of any size until done().
 */
#include "platform/net/RtmpHandshake.hpp"

#include <algorithm>
#include <random>
#include <string>

#include "platform/net/RtmpError.hpp"

namespace torvane::net {

codec::Bytes RtmpHandshake::start(std::uint32_t epochMs, std::uint64_t seed)
{
    codec::Bytes out;
    out.reserve(1 + kPacketSize);
    out.push_back(kVersion);
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(epochMs >> (8 * i)));
    out.insert(out.end(), 4, 0);
    // Filler up to the packet size, one low byte from each draw; the same seed gives the same
    // packet.
    std::mt19937_64 random(seed);
    while (out.size() < 1 + kPacketSize) out.push_back(static_cast<std::uint8_t>(random()));
    return out;
}

std::size_t RtmpHandshake::feed(codec::ByteView bytes, codec::Bytes& out)
{
    std::size_t used = 0;
    if (received_ == 0 && !bytes.empty()) {
        if (bytes[0] != kVersion) throw RtmpError("server speaks version " + std::to_string(bytes[0]) + ", not 3");
        received_ = 1;
        used = 1;
    }
    if (received_ >= 1 && received_ < 1 + kPacketSize) {
        // Takes no more than S1 still lacks: with received_ at 1000, at most 537 bytes.
        const std::size_t take = std::min(bytes.size() - used, 1 + kPacketSize - received_);
        s1_.insert(s1_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(used),
                   bytes.begin() + static_cast<std::ptrdiff_t>(used + take));
        used += take;
        received_ += take;
        if (received_ == 1 + kPacketSize) out.insert(out.end(), s1_.begin(), s1_.end());
    }
    if (received_ >= 1 + kPacketSize && !done()) {
        // S2 is read and dropped.
        const std::size_t take = std::min(bytes.size() - used, 1 + 2 * kPacketSize - received_);
        used += take;
        received_ += take;
    }
    // Bytes past the 3073rd are not consumed; the caller passes them on to the chunk reader.
    return used;
}

}  // namespace torvane::net
