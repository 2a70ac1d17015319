#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codec/Bytes.hpp"

namespace torvane::codec {

// A bounds-checked big-endian cursor over borrowed bytes. Every read past the end throws
// DecodeError naming the format and the offset, so decoders never index raw memory.
class ByteReader {
public:
    ByteReader(ByteView bytes, std::string_view format);

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }

    std::uint8_t u8();
    std::uint16_t u16();
    std::int16_t s16();
    std::uint32_t u32();
    double f64();
    ByteView take(std::size_t count);
    std::string text(std::size_t count);
    ByteView rest() const { return bytes_.subspan(pos_); }
    void skip(std::size_t count) { take(count); }

    // Throws when fewer than `count` bytes remain; lets a decoder refuse a length before it
    // allocates anything for it.
    void require(std::size_t count, std::string_view what) const;

    [[noreturn]] void fail(std::string_view what) const;

private:
    ByteView bytes_;
    std::size_t pos_ = 0;
    std::string format_;
};

}  // namespace torvane::codec
