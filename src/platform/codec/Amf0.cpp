/*
 * Wraps the stream reader and writer for callers that have the whole buffer at hand. Each call
 * makes its own reader or writer, so references never reach from one call's buffer into another's.
 */
#include "platform/codec/Amf0.hpp"

#include <string>

#include "platform/codec/Amf0Reader.hpp"
#include "platform/codec/Amf0Writer.hpp"
#include "platform/codec/DecodeError.hpp"

namespace torvane::codec {

Bytes Amf0::write(const AmfValue& value)
{
    Amf0Writer writer;
    writer.write(value);
    return writer.take();
}

Bytes Amf0::writeAll(const std::vector<AmfValue>& values)
{
    Amf0Writer writer;
    for (const auto& v : values) writer.write(v);
    return writer.take();
}

AmfValue Amf0::read(ByteView bytes, AmfLimits limits)
{
    Amf0Reader reader(bytes, limits);
    AmfValue value = reader.read();
    if (!reader.atEnd())
        throw DecodeError("AMF0: " + std::to_string(bytes.size() - reader.position()) +
                          " bytes after the value at offset " + std::to_string(reader.position()));
    return value;
}

// Empty input gives an empty list. A value that fails to decode throws, and those read before it
// are lost.
std::vector<AmfValue> Amf0::readAll(ByteView bytes, AmfLimits limits)
{
    Amf0Reader reader(bytes, limits);
    std::vector<AmfValue> values;
    while (!reader.atEnd()) values.push_back(reader.read());
    return values;
}

}  // namespace torvane::codec
