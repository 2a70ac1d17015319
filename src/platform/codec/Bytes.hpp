#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace torvane::codec {

// Owned bytes going out, a view of bytes coming in.
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

}  // namespace torvane::codec
