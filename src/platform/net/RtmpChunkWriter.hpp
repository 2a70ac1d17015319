#pragma once

#include <cstdint>

#include "platform/codec/Bytes.hpp"
#include "platform/net/RtmpMessage.hpp"

namespace torvane::net {

// Cuts messages into chunks of the current outgoing chunk size: a full header on the first
// chunk, bare continuation headers after it, the extended timestamp repeated on each chunk
// when the timestamp needs one.
class RtmpChunkWriter {
public:
    // The caller announces a new size to the peer (SetChunkSize) before writing with it.
    void setChunkSize(std::uint32_t size);
    std::uint32_t chunkSize() const { return chunkSize_; }

    void write(const RtmpMessage& message, codec::Bytes& out) const;

private:
    std::uint32_t chunkSize_ = 128;
};

}  // namespace torvane::net
