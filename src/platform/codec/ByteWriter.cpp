/*
 * Appends multi-byte numbers with the most significant byte first. Shifting the value, rather than
 * copying its memory, gives the same output on any host: u16(0x1234) appends 0x12, then 0x34.
 */
#include "platform/codec/ByteWriter.hpp"

#include <bit>

namespace torvane::codec {

void ByteWriter::u16(std::uint16_t v)
{
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32(std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::f64(double v)
{
    auto bits = std::bit_cast<std::uint64_t>(v);
    for (int shift = 56; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

}  // namespace torvane::codec
