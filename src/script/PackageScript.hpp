#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/codec/Bytes.hpp"

namespace torvane {

// The package form of a game's program: a fixed header, then the generated program as UTF-8
// text, which the player compiles when it reads the package.
//
//   "TVBC" | format version (u32) | text length (u32) | XXH3-128 of the text (16) | text
//
// Numbers are little-endian. The digest guards against damage, nothing more: the text goes to
// the compiler, which checks whatever it is given, never to the bytecode loader. Formats 1 and 2
// carried bytecode and are refused with a request to pack the game again.
class PackageScript {
public:
    static constexpr std::array<std::uint8_t, 4> magic{'T', 'V', 'B', 'C'};
    static constexpr std::uint32_t formatVersion = 3;
    static constexpr std::size_t digestSize = 16;
    static constexpr std::size_t headerSize = 4 + 4 + 4 + digestSize;

    static codec::Bytes wrap(std::string_view text);
    // The text inside `data`, a view into it. Throws std::runtime_error
    // "Error while loading: <reason>" when a header field does not match or the text is not UTF-8.
    static std::string_view unwrap(codec::ByteView data);
};

}  // namespace torvane
