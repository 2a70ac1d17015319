/*
 * Splits one message into chunks appended to the caller's buffer: a full type 0 header first, then
 * bare type 3 headers for the rest. Nothing is remembered between messages but the chunk size, so
 * no header relies on an earlier message.
 */
#include "platform/net/RtmpChunkWriter.hpp"

#include <algorithm>
#include <stdexcept>

namespace torvane::net {

namespace {

constexpr std::uint32_t kExtendedMarker = 0xFFFFFF;

void basicHeader(unsigned fmt, std::uint32_t csid, codec::Bytes& out)
{
    const auto f = static_cast<std::uint8_t>(fmt << 6);
    if (csid < 64) {
        out.push_back(static_cast<std::uint8_t>(f | csid));
    } else if (csid < 64 + 256) {
        out.push_back(f);
        out.push_back(static_cast<std::uint8_t>(csid - 64));
    } else {
        // Low byte first: id 321 leaves 257, written as 1 and 1.
        const std::uint32_t v = csid - 64;
        out.push_back(static_cast<std::uint8_t>(f | 1));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
}

void be(std::uint32_t v, int bytes, codec::Bytes& out)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

void RtmpChunkWriter::setChunkSize(std::uint32_t size)
{
    // Nothing is sent from here, so the peer has to learn the size by a set-chunk-size message or
    // it will cut later chunks wrongly.
    if (size == 0 || size > 0x7FFFFFFF) throw std::invalid_argument("chunk size out of range");
    chunkSize_ = size;
}

void RtmpChunkWriter::write(const RtmpMessage& message, codec::Bytes& out) const
{
    // Ids 0 and 1 mark the longer header forms, and 65599 is 64 + 65535, the most two bytes reach.
    // Both checks come before any output, so a refused message leaves the buffer unchanged.
    if (message.chunkStreamId < 2 || message.chunkStreamId > 65599)
        throw std::invalid_argument("chunk stream id out of range");
    if (message.payload.size() > 0xFFFFFF) throw std::invalid_argument("message too long for one header");
    const bool extended = message.timestamp >= kExtendedMarker;
    const std::size_t size = message.payload.size();
    std::size_t offset = 0;
    // Runs at least once, so an empty payload still gets its header.
    do {
        if (offset == 0) {
            basicHeader(0, message.chunkStreamId, out);
            be(extended ? kExtendedMarker : message.timestamp, 3, out);
            be(static_cast<std::uint32_t>(size), 3, out);
            out.push_back(message.type);
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(message.streamId >> (8 * i)));
        } else {
            basicHeader(3, message.chunkStreamId, out);
        }
        // Repeated after type 3 headers too, where RtmpChunkReader expects it.
        if (extended) be(message.timestamp, 4, out);
        const std::size_t body = std::min<std::size_t>(chunkSize_, size - offset);
        out.insert(out.end(), message.payload.begin() + static_cast<std::ptrdiff_t>(offset),
                   message.payload.begin() + static_cast<std::ptrdiff_t>(offset + body));
        offset += body;
    } while (offset < size);
}

}  // namespace torvane::net
