#pragma once

#include <cstdint>

#include "platform/codec/Bytes.hpp"

namespace torvane::net {

// Message type ids of the protocol that this client speaks.
enum class RtmpMessageType : std::uint8_t {
    SetChunkSize = 1,
    Abort = 2,
    Acknowledgement = 3,
    UserControl = 4,
    WindowAckSize = 5,
    SetPeerBandwidth = 6,
    DataAmf3 = 15,
    SharedObjectAmf3 = 16,
    CommandAmf3 = 17,
    DataAmf0 = 18,
    SharedObjectAmf0 = 19,
    CommandAmf0 = 20,
};

// One whole message as the chunk layer delivers or sends it.
struct RtmpMessage {
    std::uint32_t chunkStreamId = 3;
    std::uint32_t timestamp = 0;
    std::uint8_t type = 0;
    std::uint32_t streamId = 0;
    codec::Bytes payload;
};

// Chunk stream ids the client writes on: protocol control must use 2, commands go on 3.
constexpr std::uint32_t kControlChunkStream = 2;
constexpr std::uint32_t kCommandChunkStream = 3;

// What a peer may make the reader hold. Sizes are caps on hostile input, far above anything
// a room sends.
struct RtmpLimits {
    std::uint32_t maxMessageSize = 1u << 20;
    std::size_t maxChunkStreams = 64;
    std::size_t maxBufferedBytes = std::size_t{4} << 20;  // all partial messages together
    // What may wait to be sent: past it the peer is taken to have stopped reading.
    std::size_t maxSendQueueBytes = std::size_t{8} << 20;
};

}  // namespace torvane::net
