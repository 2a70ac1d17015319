// A shared-object message from the room either decodes or throws RtmpError; what decodes
// encodes again (or is refused by the writer as beyond the format) and decodes once more.
// The first byte picks the AMF0 or AMF3 form.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/net/RtmpError.hpp"
#include "platform/net/SharedObjectMessage.hpp"

using namespace torvane::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const bool amf3 = (data[0] & 1) != 0;
    const torvane::codec::ByteView payload(data + 1, size - 1);
    SharedObjectMessage message;
    try {
        message = SharedObjectMessage::decode(payload, amf3);
    } catch (const RtmpError&) {
        return 0;
    }
    torvane::codec::Bytes encoded;
    try {
        encoded = message.encode(amf3);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    try {
        const SharedObjectMessage again = SharedObjectMessage::decode(encoded, amf3);
        if (again.name != message.name || again.events.size() != message.events.size()) std::abort();
    } catch (const RtmpError&) {
        std::abort();
    }
    return 0;
}
