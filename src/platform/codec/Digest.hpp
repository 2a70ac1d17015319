#pragma once

#include <string>
#include <string_view>

#include "platform/codec/Bytes.hpp"

namespace torvane::codec {

// Message digests through OpenSSL, and a fast check digest for telling damaged data apart.
class Digest {
public:
    // XXH3's 128-bit digest, big-endian: many gigabytes a second; a check against damage, not
    // against someone who means harm.
    static Bytes xxh128(ByteView bytes);
    static Bytes sha1(ByteView bytes);
    static Bytes sha1(std::string_view text);
    static Bytes sha256(ByteView bytes);
    static Bytes sha256(std::string_view text);
    static std::string toHex(ByteView bytes);  // lower-case
};

}  // namespace torvane::codec
