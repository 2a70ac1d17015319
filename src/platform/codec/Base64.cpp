/*
 * Turns bytes into padded Base64 text and back, working on groups of three bytes and four
 * characters. Each group passes through one integer, high bits first, which is cut into 6-bit or
 * 8-bit pieces. Encoding indexes the alphabet directly; decoding looks characters up in an inverse
 * table built from the same string at compile time.
 */
#include "platform/codec/Base64.hpp"

#include <array>

#include "platform/codec/DecodeError.hpp"

namespace torvane::codec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Starts with every entry invalid and then fills in the 64 alphabet characters, so 'A' gives 0 and
// '/' gives 63. '=' stays invalid here; decode decides where it may stand.
constexpr std::array<std::uint8_t, 256> makeTable()
{
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
}
constexpr auto kTable = makeTable();

}  // namespace

std::string Base64::encode(ByteView bytes)
{
    std::string out;
    // Rounds the group count up: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero bits. A lone 0x4D becomes 0x4D0000, whose first two
        // pieces are 19 and 16, so the text is "TQ==".
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) n |= std::uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Bytes Base64::decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        throw DecodeError("Base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
    std::size_t padding = 0;
    // The length check above means that non-empty text has at least 4 characters, so size() - 2
    // stays in range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            std::uint8_t v = kTable[static_cast<unsigned char>(c)];
            // Only the counted padding places of the last group may hold '='. In "A=A=" padding is
            // 1, so the '=' at j = 1 falls through to the error.
            if (c == '=' && last && j >= 4 - padding)
                v = 0;
            else if (v == kInvalid)
                throw DecodeError("Base64: invalid character at offset " + std::to_string(i + j));
            n = (n << 6) | v;
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Padding drops bytes from the last group only: "TQ==" yields one byte, a group with one
        // '=' yields two.
        if (!last || padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (!last || padding < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

}  // namespace torvane::codec
