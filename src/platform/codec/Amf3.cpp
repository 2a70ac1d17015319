/*
 * Wraps the streaming AMF3 writer and reader for a single value, with new reference tables on each
 * call, so no reference can reach into another buffer.
 */
#include "platform/codec/Amf3.hpp"

#include <string>

#include "platform/codec/Amf3Reader.hpp"
#include "platform/codec/Amf3Writer.hpp"
#include "platform/codec/DecodeError.hpp"

namespace torvane::codec {

Bytes Amf3::write(const AmfValue& value)
{
    Amf3Writer writer;
    writer.write(value);
    return writer.take();
}

AmfValue Amf3::read(ByteView bytes, AmfLimits limits)
{
    Amf3Reader reader(bytes, limits);
    AmfValue value = reader.read();
    // Checked after the read because only then is the value's end known.
    if (!reader.atEnd())
        throw DecodeError("AMF3: " + std::to_string(bytes.size() - reader.position()) +
                          " bytes after the value at offset " + std::to_string(reader.position()));
    return value;
}

}  // namespace torvane::codec
