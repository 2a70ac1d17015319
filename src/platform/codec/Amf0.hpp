#pragma once

#include <vector>

#include "platform/codec/AmfLimits.hpp"
#include "platform/codec/AmfValue.hpp"

namespace torvane::codec {

// AMF0 as whole buffers; Amf0Reader and Amf0Writer handle streams.
class Amf0 {
public:
    static Bytes write(const AmfValue& value);
    static Bytes writeAll(const std::vector<AmfValue>& values);
    // Exactly one value filling `bytes`; bytes after it are a DecodeError.
    static AmfValue read(ByteView bytes, AmfLimits limits = {});
    // Every value up to the end, sharing one reference table.
    static std::vector<AmfValue> readAll(ByteView bytes, AmfLimits limits = {});
};

}  // namespace torvane::codec
