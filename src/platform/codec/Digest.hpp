#pragma once

#include <string>
#include <string_view>

#include "platform/codec/Bytes.hpp"

namespace torvane::codec {

// Message digests through OpenSSL.
class Digest {
public:
    static Bytes sha1(ByteView bytes);
    static Bytes sha1(std::string_view text);
    static Bytes sha256(ByteView bytes);
    static Bytes sha256(std::string_view text);
    static std::string toHex(ByteView bytes);  // lower-case
};

}  // namespace torvane::codec
