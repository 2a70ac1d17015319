#pragma once

#include <cstdint>

namespace torvane::codec {

// Type markers of the two encodings.
enum class Amf3Marker : std::uint8_t {
    Undefined = 0x00,
    Null = 0x01,
    False = 0x02,
    True = 0x03,
    Integer = 0x04,
    Double = 0x05,
    String = 0x06,
    XmlDoc = 0x07,
    Date = 0x08,
    Array = 0x09,
    Object = 0x0A,
    Xml = 0x0B,
    ByteArray = 0x0C,
};

enum class Amf0Marker : std::uint8_t {
    Number = 0x00,
    Boolean = 0x01,
    String = 0x02,
    Object = 0x03,
    MovieClip = 0x04,
    Null = 0x05,
    Undefined = 0x06,
    Reference = 0x07,
    EcmaArray = 0x08,
    ObjectEnd = 0x09,
    StrictArray = 0x0A,
    Date = 0x0B,
    LongString = 0x0C,
    Unsupported = 0x0D,
    RecordSet = 0x0E,
    XmlDoc = 0x0F,
    TypedObject = 0x10,
    SwitchToAmf3 = 0x11,
};

// The 29-bit integer range of AMF3; other integers travel as doubles.
constexpr std::int32_t kAmf3IntMin = -(1 << 28);
constexpr std::int32_t kAmf3IntMax = (1 << 28) - 1;

}  // namespace torvane::codec
