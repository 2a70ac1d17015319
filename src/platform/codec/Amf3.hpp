#pragma once

#include "platform/codec/AmfLimits.hpp"
#include "platform/codec/AmfValue.hpp"

namespace torvane::codec {

// One AMF3 value as a whole buffer; Amf3Reader and Amf3Writer handle streams of several.
class Amf3 {
public:
    static Bytes write(const AmfValue& value);
    // Exactly one value filling `bytes`; bytes after it are a DecodeError.
    static AmfValue read(ByteView bytes, AmfLimits limits = {});
};

}  // namespace torvane::codec
