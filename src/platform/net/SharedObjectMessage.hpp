#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codec/AmfValue.hpp"
#include "platform/codec/Bytes.hpp"

namespace torvane::net {

enum class SharedObjectEventType : std::uint8_t {
    Use = 1,
    Release = 2,
    RequestChange = 3,
    Change = 4,
    Success = 5,
    SendMessage = 6,
    Status = 7,
    Clear = 8,
    Remove = 9,
    RequestRemove = 10,
    UseSuccess = 11,
};

// One event of a shared-object message. Which fields count depends on the type: `name` for
// slot events, `value` for changes, `handler` and `args` for a send, `code` and `level`
// for a status.
struct SharedObjectEvent {
    SharedObjectEvent() = default;
    explicit SharedObjectEvent(SharedObjectEventType t) : type(t) {}

    SharedObjectEventType type = SharedObjectEventType::Use;
    std::string name;
    codec::AmfValue value;
    std::string handler;
    std::vector<codec::AmfValue> args;
    std::string code;
    std::string level;
};

// The body of a shared-object message. The AMF3 form (message type 16) is one format byte
// (0) before the same body, with slot values and send arguments behind AMF0's AMF3 switch.
struct SharedObjectMessage {
    std::string name;
    std::uint32_t version = 0;
    bool persistent = false;
    std::vector<SharedObjectEvent> events;

    // Throws RtmpError for a body that is truncated, overlong or holds undecodable values.
    static SharedObjectMessage decode(codec::ByteView payload, bool amf3);
    codec::Bytes encode(bool amf3) const;
};

}  // namespace torvane::net
