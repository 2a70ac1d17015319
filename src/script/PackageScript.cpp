/*
 * Stores program text behind a header with its length and digest, and gives the text back only
 * after checking both and its encoding. unwrap goes from the cheap header tests to the passes over
 * the whole text, and each failure leaves through refuse with its own reason. The result is a view
 * into the input, so the input must outlive it.
 */
#include "script/PackageScript.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/codec/Digest.hpp"

namespace torvane {
namespace {

// Magic, version, length and digest follow each other without gaps, so moving one offset means
// changing the write order in wrap too.
constexpr std::size_t versionAt = 4;
constexpr std::size_t lengthAt = 8;
constexpr std::size_t digestAt = 12;
// The last formats that carried bytecode.
constexpr std::uint32_t lastBytecodeFormat = 2;

void putU32(codec::Bytes& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t getU32(codec::ByteView data, std::size_t at)
{
    std::uint32_t v = 0;
    // Starts from the highest byte, so 04 03 02 01 is read back as 0x01020304.
    for (int i = 3; i >= 0; --i) v = (v << 8) | data[at + static_cast<std::size_t>(i)];
    return v;
}

// The reason follows the last colon, so it is what the alert shows.
[[noreturn]] void refuse(const std::string& reason) { throw std::runtime_error("Error while loading: " + reason); }

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool isUtf8(codec::ByteView text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Each round takes one whole character. E2 82 AC sets more to 2, passes the range test for 82
    // and the continuation test for AC, then moves i on by 3.
    while (i < n) {
        const std::uint8_t b = text[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t more;
        std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            // The second byte's range is narrowed for four lead bytes. E0 80 and F0 80 would begin
            // overlong forms, ED A0 a surrogate, and F4 90 a value past U+10FFFF.
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            // Reached by a stray continuation byte (80 to BF), by C0 and C1, which could only
            // start overlong forms, and by F5 and above.
            return false;
        }
        // Must precede the reads of the following bytes: for E2 82 at the end of the text, n - i
        // is 2 and more is 2, so the character is cut short.
        if (n - i <= more) return false;
        if (text[i + 1] < low || text[i + 1] > high) return false;
        for (std::size_t k = 2; k <= more; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
        }
        i += more + 1;
    }
    return true;
}

}  // namespace

codec::Bytes PackageScript::wrap(std::string_view text)
{
    // The length field holds 32 bits, so a longer text could not be recorded correctly.
    if (text.size() > UINT32_MAX) throw std::length_error("program too large for its header");
    const codec::ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    codec::Bytes out;
    out.reserve(headerSize + bytes.size());
    out.insert(out.end(), magic.begin(), magic.end());
    putU32(out, formatVersion);
    putU32(out, static_cast<std::uint32_t>(bytes.size()));
    const codec::Bytes digest = codec::Digest::xxh128(bytes);
    out.insert(out.end(), digest.begin(), digest.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::string_view PackageScript::unwrap(codec::ByteView data)
{
    // Only the magic and version are required at this point, so data in an older format gets its
    // own message before the full header size is tested.
    if (data.size() < versionAt + 4 || !std::equal(magic.begin(), magic.end(), data.begin())) {
        refuse("The package program is not one this player reads");
    }
    const std::uint32_t version = getU32(data, versionAt);
    // Version 0 falls outside this range and goes on to the general version test.
    if (version >= 1 && version <= lastBytecodeFormat) {
        refuse("This game was packed for an older player. Please pack it again with torvane-pack");
    }
    if (version != formatVersion) {
        refuse("The package program format " + std::to_string(version) + " is not supported by this player");
    }
    if (data.size() < headerSize) refuse("The package program is shorter than its header");
    const codec::ByteView text = data.subspan(headerSize);
    if (getU32(data, lengthAt) != text.size()) refuse("The package program length does not match its header");
    if (text.empty()) refuse("The package program is empty");
    const codec::Bytes digest = codec::Digest::xxh128(text);
    if (!std::equal(digest.begin(), digest.end(), data.begin() + digestAt)) {
        refuse("The package program is damaged (its digest does not match)");
    }
    // Comes after the digest, so changed bytes are reported as damage, and this message means the
    // text was packed with a wrong encoding. wrap does not test the encoding itself.
    if (!isUtf8(text)) refuse("The package program is not UTF-8 text");
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace torvane
