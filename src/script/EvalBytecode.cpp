/*
 * Packs bytecode behind a fixed header and checks that header before giving the bytecode back.
 * wrap and unwrap share the offsets and the little-endian helpers below, so a change to the layout
 * must reach both. The unwrapping functions return views into the caller's buffer, which must
 * outlive them.
 */
#include "script/EvalBytecode.hpp"

#include <duktape.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/codec/Digest.hpp"

namespace torvane {
namespace {

// Byte offsets of the header fields after the four magic bytes. The 16-byte digest at 16 ends at
// 32, where the bytecode starts.
constexpr std::size_t versionAt = 4;
constexpr std::size_t compilerAt = 8;
constexpr std::size_t lengthAt = 12;
constexpr std::size_t digestAt = 16;

void putU32(codec::Bytes& out, std::uint32_t v) {
    // Writes the low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03
    // 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t getU32(codec::ByteView data, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | data[at + static_cast<std::size_t>(i)];
    return v;
}

[[noreturn]] void refuse(const std::string& reason) {
    throw std::runtime_error("Error while loading: " + reason);
}

std::string versionText(std::uint32_t v) {
    // For example, 20700 gives 2, then 207 % 100 = 7, then 0, so "2.7.0".
    return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}

}  // namespace

std::uint32_t EvalBytecode::compilerVersion() { return static_cast<std::uint32_t>(DUK_VERSION); }

codec::Bytes EvalBytecode::wrap(codec::ByteView bytecode) {
    // The length field has 32 bits; a larger size would be cut off by the cast below.
    if (bytecode.size() > UINT32_MAX) throw std::length_error("compiled script too large for its header");
    codec::Bytes out;
    out.reserve(headerSize + bytecode.size());
    out.insert(out.end(), magic.begin(), magic.end());
    putU32(out, formatVersion);
    putU32(out, compilerVersion());
    putU32(out, static_cast<std::uint32_t>(bytecode.size()));
    const codec::Bytes digest = codec::Digest::xxh128(bytecode);
    out.insert(out.end(), digest.begin(), digest.end());
    out.insert(out.end(), bytecode.begin(), bytecode.end());
    return out;
}

codec::ByteView EvalBytecode::unwrap(codec::ByteView data) {
    // This comes first because the reads below use fixed offsets without bounds checks of their
    // own.
    if (data.size() < headerSize) refuse("the script is shorter than its header");
    if (!std::equal(magic.begin(), magic.end(), data.begin())) refuse("the script is not compiled for this player");
    const std::uint32_t version = getU32(data, versionAt);
    if (version != formatVersion) refuse("script format version " + std::to_string(version) + " is not supported");
    const std::uint32_t compiler = getU32(data, compilerAt);
    if (compiler != compilerVersion()) {
        refuse("the script was compiled by Duktape " + versionText(compiler) + ", this player runs " +
               versionText(compilerVersion()));
    }
    const codec::ByteView bytecode = data.subspan(headerSize);
    // The view takes everything after the header, so extra trailing bytes are refused just like
    // missing ones.
    if (getU32(data, lengthAt) != bytecode.size()) refuse("the script length does not match its header");
    if (bytecode.empty()) refuse("the script is empty");
    // The digest covers the bytecode only; the header fields are guarded by their own comparisons
    // above.
    const codec::Bytes digest = codec::Digest::xxh128(bytecode);
    if (!std::equal(digest.begin(), digest.end(), data.begin() + digestAt)) {
        refuse("the script digest does not match its contents");
    }
    return bytecode;
}

codec::ByteView EvalBytecode::unwrapChecked(codec::ByteView data) {
    // The size test must stay on the left: it keeps getU32 inside the data and the subtraction
    // from wrapping below zero. Data of exactly 32 bytes, an empty program, is refused here as
    // well.
    if (data.size() <= headerSize || getU32(data, lengthAt) != data.size() - headerSize) {
        refuse("the script length does not match its header");
    }
    return data.subspan(headerSize);
}

}  // namespace torvane
