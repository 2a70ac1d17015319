#pragma once

#include <cstddef>

namespace torvane::codec {

// What an AMF reader accepts beyond plain bounds checks.
struct AmfLimits {
    // Arrays and objects nested deeper than this are refused, so the recursive readers keep
    // a bounded stack on hostile input.
    std::size_t maxDepth = 256;
    // A string reference or a traits reference copies text that is already in the input; this
    // caps the copied total, so a few bytes of references cannot expand into gigabytes.
    std::size_t maxCopiedBytes = std::size_t{64} << 20;
};

}  // namespace torvane::codec
