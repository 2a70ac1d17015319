/*
 * Decodes big-endian numbers and text by moving one position through a borrowed view. Multi-byte
 * reads go through take, which checks the length before it moves, so a failed read leaves the
 * position alone and the error gives the offset where that read began.
 */
#include "platform/codec/ByteReader.hpp"

#include <bit>
#include <cstring>

#include "platform/codec/DecodeError.hpp"

namespace torvane::codec {

ByteReader::ByteReader(ByteView bytes, std::string_view format) : bytes_(bytes), format_(format) {}

void ByteReader::fail(std::string_view what) const
{
    throw DecodeError(format_ + ": " + std::string(what) + " at offset " + std::to_string(pos_));
}

void ByteReader::require(std::size_t count, std::string_view what) const
{
    // Comparing with remaining() rather than adding count to pos_ keeps a huge count from wrapping
    // round.
    if (count > remaining())
        fail(std::string(what) + " of " + std::to_string(count) + " bytes runs past the end (" +
             std::to_string(remaining()) + " left)");
}

ByteView ByteReader::take(std::size_t count)
{
    if (count > remaining())
        fail("unexpected end of data: " + std::to_string(count) + " bytes needed, " + std::to_string(remaining()) +
             " left");
    // The view points into the caller's bytes without copying, so it is valid only as long as they
    // are.
    ByteView out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
}

std::uint8_t ByteReader::u8()
{
    if (atEnd()) fail("unexpected end of data");
    return bytes_[pos_++];
}

std::uint16_t ByteReader::u16()
{
    ByteView b = take(2);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

// The bit pattern is kept: 0xFFFE reads as -2.
std::int16_t ByteReader::s16() { return static_cast<std::int16_t>(u16()); }

std::uint32_t ByteReader::u32()
{
    ByteView b = take(4);
    // Each byte is widened to unsigned first; as a promoted int, a byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
}

double ByteReader::f64()
{
    ByteView b = take(8);
    std::uint64_t bits = 0;
    // Building the value by shifts makes the result independent of the host's byte order.
    for (std::uint8_t byte : b) bits = (bits << 8) | byte;
    return std::bit_cast<double>(bits);
}

std::string ByteReader::text(std::size_t count)
{
    ByteView b = take(count);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

}  // namespace torvane::codec
