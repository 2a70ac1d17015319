/*
 * Collects encoded output in one growing buffer that each write appends to.
 */
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/codec/Bytes.hpp"

namespace torvane::codec {

// Big-endian output buffer shared by the AMF writers.
class ByteWriter {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v);
    void s16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v);
    void f64(double v);
    // Neither this nor text() writes a length or terminator; a caller whose format needs one must
    // write it separately.
    void bytes(ByteView b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }

    const Bytes& data() const { return out_; }
    // Moves the buffer out, so call it last, once the output is complete.
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

}  // namespace torvane::codec
