#pragma once

#include <cstddef>

#include "platform/codec/Bytes.hpp"
#include "platform/codec/RawBytes.hpp"

namespace torvane::codec {

// zlib-format streams (two-byte header, deflate data, Adler-32), as the package file uses.
class Zlib {
public:
    // Enough for any real package; a stream that inflates past the cap is refused.
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{256} << 20;

    static Bytes compress(ByteView bytes, int level = 9);

    // Inflates exactly one stream that fills `bytes`. Throws DecodeError for a damaged or
    // truncated stream, for data after its end, and once the output would exceed `maxBytes`
    // (memory follows the input and output sizes, never a length the stream claims).
    static Bytes inflate(ByteView bytes, std::size_t maxBytes = kDefaultMaxBytes);
    // The same, into a buffer that is not zeroed as it grows and is sized once for the usual
    // packages (a few times the input); its capacity may exceed its size.
    static RawBytes inflateRaw(ByteView bytes, std::size_t maxBytes = kDefaultMaxBytes);
};

}  // namespace torvane::codec
