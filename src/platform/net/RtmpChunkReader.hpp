#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/codec/Bytes.hpp"
#include "platform/net/RtmpMessage.hpp"

namespace torvane::net {

// Reassembles the peer's chunk streams into whole messages. Bytes arrive in any split; a
// chunk is parsed only once all of it is buffered, so a split never changes the outcome.
// Set-chunk-size and abort messages act inside the reader, since they change how the very
// next chunk is cut. A chunk stream may begin with a header of type 0, 1 or 2; fields a
// compressed first header leaves out count as zero. Anything malformed, truncated beyond
// repair or over a limit throws RtmpError; the reader must not be fed again afterwards.
class RtmpChunkReader {
public:
    explicit RtmpChunkReader(RtmpLimits limits = {});

    // Appends `bytes` and moves every message they complete to `out`, in arrival order.
    void feed(codec::ByteView bytes, std::vector<RtmpMessage>& out);

    std::uint32_t chunkSize() const { return chunkSize_; }
    // Bytes held for chunks not yet complete and messages not yet whole.
    std::size_t bufferedBytes() const { return (input_.size() - pos_) + partialBytes_; }

private:
    struct ChunkStream {
        std::uint32_t timestamp = 0;
        std::uint32_t delta = 0;
        std::uint32_t length = 0;
        std::uint8_t type = 0;
        std::uint32_t streamId = 0;
        bool extended = false;  // the last header carried an extended timestamp
        bool inMessage = false;
        codec::Bytes partial;
    };

    // Parses one chunk at pos_; false when it is not all buffered yet.
    bool readChunk(std::vector<RtmpMessage>& out);
    void deliver(std::uint32_t csid, ChunkStream& stream, std::vector<RtmpMessage>& out);
    void control(const RtmpMessage& message);

    RtmpLimits limits_;
    std::uint32_t chunkSize_ = 128;
    codec::Bytes input_;
    std::size_t pos_ = 0;
    std::size_t partialBytes_ = 0;
    std::map<std::uint32_t, ChunkStream> streams_;
};

}  // namespace torvane::net
