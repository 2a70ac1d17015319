/*
 * Cuts an RTMP byte stream back into messages. Each feed appends to input_ and parses chunk after
 * chunk from pos_ until the rest is incomplete, then drops the parsed bytes. Headers omit fields
 * that repeat, so streams_ keeps the last values per chunk stream along with the payload gathered
 * so far, which lets messages on different streams interleave. A finished message goes to the
 * caller, except that chunk-size and abort messages are applied before the next chunk is cut.
 * partialBytes_ must change together with the partial buffers it sums.
 */
#include "platform/net/RtmpChunkReader.hpp"

#include <algorithm>
#include <string>

#include "platform/net/RtmpError.hpp"

namespace torvane::net {

namespace {

constexpr std::uint32_t kExtendedMarker = 0xFFFFFF;
constexpr std::uint32_t kMaxChunkSize = 0x7FFFFFFF;

std::uint32_t be24(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]; }
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
// The message stream id is little-endian, unlike the timestamps and the length.
std::uint32_t le32(const std::uint8_t* p)
{
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

}  // namespace

RtmpChunkReader::RtmpChunkReader(RtmpLimits limits) : limits_(limits) {}

void RtmpChunkReader::feed(codec::ByteView bytes, std::vector<RtmpMessage>& out)
{
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    while (readChunk(out)) {
    }
    // Drop what was parsed, so the buffer holds at most one incomplete chunk.
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
}

bool RtmpChunkReader::readChunk(std::vector<RtmpMessage>& out)
{
    const std::uint8_t* p = input_.data() + pos_;
    const std::size_t avail = input_.size() - pos_;
    std::size_t n = 0;
    // Counts from n, the bytes already consumed. Returning false before pos_ moves makes the next
    // feed parse this chunk again from its first byte.
    auto need = [&](std::size_t count) { return n + count <= avail; };

    if (!need(1)) return false;
    const unsigned fmt = p[0] >> 6;
    std::uint32_t csid = p[0] & 0x3F;
    n = 1;
    // Values 0 and 1 in the low six bits announce one or two more id bytes, offset by 64: a second
    // byte of 10 gives 74, while bytes 1 and 1 give 64 + 1 + 256 = 321.
    if (csid == 0) {
        if (!need(1)) return false;
        csid = 64 + p[1];
        n = 2;
    } else if (csid == 1) {
        if (!need(2)) return false;
        csid = 64 + p[1] + 256u * p[2];
        n = 3;
    }

    auto it = streams_.find(csid);
    if (it == streams_.end()) {
        // A first chunk of type 1 or 2 is taken with its omitted fields as zero, as some
        // peers start their control stream that way; only a bare continuation has no base.
        if (fmt == 3) throw RtmpError("chunk stream " + std::to_string(csid) + " continues no message");
        if (streams_.size() >= limits_.maxChunkStreams)
            throw RtmpError("more than " + std::to_string(limits_.maxChunkStreams) + " chunk streams");
    }
    // Parse into a copy: nothing changes until the whole chunk is buffered.
    const ChunkStream fresh;
    const ChunkStream& base = it != streams_.end() ? it->second : fresh;
    std::uint32_t stamp = 0;
    const std::size_t headerSize = fmt == 0 ? 11 : fmt == 1 ? 7 : fmt == 2 ? 3 : 0;
    if (!need(headerSize)) return false;
    const std::uint8_t* h = p + n;
    n += headerSize;
    if (fmt < 3) {
        if (base.inMessage)
            throw RtmpError("chunk stream " + std::to_string(csid) +
                            " starts a new message before the last one is complete");
        stamp = be24(h);
    }
    // A type 3 chunk has no timestamp field to hold the marker, so the stream's last header tells
    // whether four extra bytes follow. Overlooking them would take them for payload.
    const bool extended = fmt < 3 ? stamp == kExtendedMarker : base.extended;
    std::uint32_t extendedStamp = 0;
    if (extended) {
        if (!need(4)) return false;
        extendedStamp = be32(p + n);
        n += 4;
    }
    if (fmt < 3 && extended) stamp = extendedStamp;

    std::uint32_t length = base.length;
    std::uint8_t type = base.type;
    std::uint32_t streamId = base.streamId;
    std::uint32_t timestamp = base.timestamp;
    std::uint32_t delta = base.delta;
    if (fmt <= 1) {
        length = be24(h + 3);
        type = h[6];
        if (length > limits_.maxMessageSize)
            throw RtmpError("message of " + std::to_string(length) + " bytes exceeds the cap of " +
                            std::to_string(limits_.maxMessageSize));
    }
    if (fmt == 0) {
        streamId = le32(h + 7);
        timestamp = stamp;
        // A type 3 chunk that opens the next message adds this again: after a type 0 stamp of
        // 1000, that message is at 2000.
        delta = stamp;
    } else if (fmt <= 2) {
        delta = stamp;
        timestamp = base.timestamp + delta;
    } else if (!base.inMessage) {
        // Within a message the four bytes are skipped unused; only a new message takes them as its
        // delta.
        if (extended) delta = extendedStamp;
        timestamp = base.timestamp + delta;
    }

    const std::size_t have = base.inMessage ? base.partial.size() : 0;
    // A 300-byte message at chunk size 128 comes as 128, 128 and 44 bytes; an empty one is
    // complete with its header.
    const std::size_t body = std::min<std::size_t>(chunkSize_, length - have);
    if (!need(body)) return false;

    if (it == streams_.end()) it = streams_.emplace(csid, ChunkStream{}).first;
    ChunkStream& stream = it->second;
    stream.length = length;
    stream.type = type;
    stream.streamId = streamId;
    stream.timestamp = timestamp;
    stream.delta = delta;
    stream.extended = extended;
    if (!stream.inMessage) {
        stream.inMessage = true;
        stream.partial.clear();
    }
    // The cap covers the chunk streams together, so it also bounds many messages left half sent.
    if (partialBytes_ + body > limits_.maxBufferedBytes)
        throw RtmpError("partial messages exceed " + std::to_string(limits_.maxBufferedBytes) + " bytes");
    stream.partial.insert(stream.partial.end(), p + n, p + n + body);
    partialBytes_ += body;
    pos_ += n + body;
    if (stream.partial.size() == stream.length) deliver(csid, stream, out);
    return true;
}

void RtmpChunkReader::deliver(std::uint32_t csid, ChunkStream& stream, std::vector<RtmpMessage>& out)
{
    RtmpMessage message;
    message.chunkStreamId = csid;
    message.timestamp = stream.timestamp;
    message.type = stream.type;
    message.streamId = stream.streamId;
    message.payload = std::move(stream.partial);
    // Read from the moved payload, as stream.partial no longer holds the bytes. The header fields
    // stay for later compressed headers.
    partialBytes_ -= message.payload.size();
    stream.partial = {};
    stream.inMessage = false;
    if (message.type == static_cast<std::uint8_t>(RtmpMessageType::SetChunkSize) ||
        message.type == static_cast<std::uint8_t>(RtmpMessageType::Abort)) {
        control(message);
        return;
    }
    out.push_back(std::move(message));
}

void RtmpChunkReader::control(const RtmpMessage& message)
{
    if (message.payload.size() != 4)
        throw RtmpError("control message of type " + std::to_string(message.type) + " has " +
                        std::to_string(message.payload.size()) + " bytes, not 4");
    const std::uint32_t value = be32(message.payload.data());
    if (message.type == static_cast<std::uint8_t>(RtmpMessageType::SetChunkSize)) {
        if (value == 0 || value > kMaxChunkSize) throw RtmpError("chunk size " + std::to_string(value) + " is invalid");
        // Also cuts the remaining chunks of messages half received on other streams.
        chunkSize_ = value;
        return;
    }
    // The payload names a chunk stream whose message is dropped; an unknown or idle one is
    // ignored. Its header fields stay as the base for what follows.
    auto it = streams_.find(value);
    if (it != streams_.end() && it->second.inMessage) {
        partialBytes_ -= it->second.partial.size();
        it->second.partial = {};
        it->second.inMessage = false;
    }
}

}  // namespace torvane::net
