#pragma once

#include <string>
#include <string_view>

#include "platform/codec/Bytes.hpp"

namespace torvane::codec {

// Standard Base64 (RFC 4648 alphabet, '=' padding).
class Base64 {
public:
    static std::string encode(ByteView bytes);
    // Refuses, with DecodeError, any character outside the alphabet (whitespace included), a
    // length that is not a multiple of 4 and padding anywhere but at the end.
    static Bytes decode(std::string_view text);
};

}  // namespace torvane::codec
