#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/codec/Bytes.hpp"

namespace torvane {

// The package form of a compiled program: a fixed header, then the compiler's bytecode.
//
//   "TVBC" | format version (u32) | Duktape version (u32) | bytecode length (u32) | XXH3-128 (16)
//
// Numbers are little-endian. Duktape's loader trusts its input, so every field is checked before
// the bytecode may reach it: bytes from a damaged package or from another compiler never load.
class EvalBytecode {
public:
    static constexpr std::array<std::uint8_t, 4> magic{'T', 'V', 'B', 'C'};
    // Version 2 checks the program with XXH3-128 (version 1 used SHA-256, 30 times slower, for a
    // check that guards only against damage).
    static constexpr std::uint32_t formatVersion = 2;
    static constexpr std::size_t digestSize = 16;
    static constexpr std::size_t headerSize = 4 + 4 + 4 + 4 + digestSize;

    // The Duktape this player runs (major * 10000 + minor * 100 + patch).
    static std::uint32_t compilerVersion();

    static codec::Bytes wrap(codec::ByteView bytecode);
    // The bytecode inside `data`, a view into it. Throws std::runtime_error
    // "Error while loading: <reason>" when any header field does not match.
    static codec::ByteView unwrap(codec::ByteView data);
    // The bytecode inside `data` that `unwrap` has already accepted or `wrap` made: the header is
    // skipped and its length checked again, without a second digest of the whole program.
    static codec::ByteView unwrapChecked(codec::ByteView data);
};

}  // namespace torvane
