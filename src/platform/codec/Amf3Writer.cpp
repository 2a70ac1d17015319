/*
 * Encodes a value tree as AMF3 by recursion: write emits the type marker, then the content or a
 * reference to an earlier copy. Strings and class layouts are looked up by content and nodes by
 * address, each in its own table, and the indexes have to match what a decoder counts while
 * reading. The tables last as long as the writer and hold bare node addresses, so a written node
 * has to stay alive until the last write.
 */
#include "platform/codec/Amf3Writer.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/codec/AmfMarker.hpp"

namespace torvane::codec {
namespace {

constexpr std::size_t kMaxInline = (std::size_t{1} << 28) - 1;

void marker(ByteWriter& out, Amf3Marker m) { out.u8(static_cast<std::uint8_t>(m)); }

}  // namespace

// Seven bits per byte with the top bit as a continue flag, except that a fourth byte carries
// eight: 128 becomes 0x81 0x00, and 0x200000 becomes 0x80 0xC0 0x80 0x00. Higher bits are masked
// away, so the value has to be below 1 << 29.
void Amf3Writer::writeU29(std::uint32_t v)
{
    if (v < 0x80) {
        out_.u8(static_cast<std::uint8_t>(v));
    } else if (v < 0x4000) {
        out_.u8(static_cast<std::uint8_t>(0x80 | (v >> 7)));
        out_.u8(static_cast<std::uint8_t>(v & 0x7F));
    } else if (v < 0x200000) {
        out_.u8(static_cast<std::uint8_t>(0x80 | (v >> 14)));
        out_.u8(static_cast<std::uint8_t>(0x80 | ((v >> 7) & 0x7F)));
        out_.u8(static_cast<std::uint8_t>(v & 0x7F));
    } else {
        out_.u8(static_cast<std::uint8_t>(0x80 | ((v >> 22) & 0x7F)));
        out_.u8(static_cast<std::uint8_t>(0x80 | ((v >> 15) & 0x7F)));
        out_.u8(static_cast<std::uint8_t>(0x80 | ((v >> 8) & 0x7F)));
        out_.u8(static_cast<std::uint8_t>(v & 0xFF));
    }
}

void Amf3Writer::writeLength(std::size_t length)
{
    if (length > kMaxInline) throw std::invalid_argument("AMF3: " + std::to_string(length) + " bytes is too long");
    // A length of 5 is sent as 11; the set low bit tells it from a reference, which is an index
    // shifted left with that bit clear.
    writeU29(static_cast<std::uint32_t>(length << 1 | 1));
}

void Amf3Writer::writeString(const std::string& s)
{
    if (s.empty()) {
        out_.u8(0x01);  // the empty string is never a reference
        return;
    }
    if (auto it = strings_.find(s); it != strings_.end()) {
        writeU29(it->second << 1);
        return;
    }
    writeLength(s.size());
    out_.text(s);
    strings_.emplace(s, static_cast<std::uint32_t>(strings_.size()));
}

bool Amf3Writer::writeReference(const void* node)
{
    if (auto it = objects_.find(node); it != objects_.end()) {
        writeU29(it->second << 1);
        return true;
    }
    // Counted with objectCount_ since the map's size would fall behind: an array holding a date
    // and then a byte array uses slots 0, 1 and 2, while the map has two entries.
    objects_.emplace(node, objectCount_++);
    return false;
}

void Amf3Writer::write(const AmfValue& value)
{
    using T = AmfValue::Type;
    switch (value.type()) {
    case T::Undefined: marker(out_, Amf3Marker::Undefined); return;
    case T::Null: marker(out_, Amf3Marker::Null); return;
    case T::Boolean: marker(out_, value.asBool() ? Amf3Marker::True : Amf3Marker::False); return;
    case T::Integer: {
        std::int32_t i = value.asInt();
        // For example 300000000 is above 268435455, so a decoder gives it back as a double.
        if (i < kAmf3IntMin || i > kAmf3IntMax) {
            marker(out_, Amf3Marker::Double);
            out_.f64(i);
        } else {
            marker(out_, Amf3Marker::Integer);
            // The mask keeps the low 29 bits of the two's complement form, so -1 goes out as
            // 0x1FFFFFFF.
            writeU29(static_cast<std::uint32_t>(i) & 0x1FFFFFFF);
        }
        return;
    }
    case T::Double:
        marker(out_, Amf3Marker::Double);
        out_.f64(value.asDouble());
        return;
    case T::String:
        marker(out_, Amf3Marker::String);
        writeString(value.asString());
        return;
    case T::Date:
        marker(out_, Amf3Marker::Date);
        // A date is written inline even when repeated, but the decoder gives each one a slot, so
        // the count must move on.
        ++objectCount_;
        out_.u8(0x01);
        out_.f64(value.asDate());
        return;
    case T::Xml:
    case T::XmlDoc:
        marker(out_, value.type() == T::Xml ? Amf3Marker::Xml : Amf3Marker::XmlDoc);
        ++objectCount_;
        writeLength(value.asText().size());
        out_.text(value.asText());
        return;
    case T::ByteArray:
        marker(out_, Amf3Marker::ByteArray);
        if (writeReference(value.node())) return;
        writeLength(value.asBytes().size());
        out_.bytes(value.asBytes());
        return;
    case T::Array:
        marker(out_, Amf3Marker::Array);
        if (writeReference(value.node())) return;
        writeArray(value.asArray());
        return;
    case T::Object:
        marker(out_, Amf3Marker::Object);
        if (writeReference(value.node())) return;
        writeObject(value.asObject());
        return;
    }
}

void Amf3Writer::writeArray(const AmfArray& array)
{
    writeLength(array.dense.size());
    for (const auto& [key, value] : array.associative) {
        if (key.empty()) throw std::invalid_argument("AMF3: an array key must not be empty");
        writeString(key);
        write(value);
    }
    // The empty key that ends the named part; the dense elements follow without keys, as many as
    // the header announced.
    out_.u8(0x01);
    for (const auto& value : array.dense) write(value);
}

void Amf3Writer::writeObject(const AmfObject& object)
{
    const auto& sealed = object.sealedNames;
    auto isSealed = [&](const std::string& name) {
        return std::find(sealed.begin(), sealed.end(), name) != sealed.end();
    };
    if (!object.dynamic)
        for (const auto& [name, value] : object.members)
            if (!isSealed(name))
                throw std::invalid_argument("AMF3: member \"" + name + "\" is not sealed in a sealed object");

    TraitsKey key{object.className, sealed, object.dynamic};
    if (auto it = traits_.find(key); it != traits_.end()) {
        // Two low bits are flags here, so layout 2 is sent as 9: an inline object whose layout is
        // a reference.
        writeU29(it->second << 2 | 0x01);
    } else {
        if (sealed.size() > (std::size_t{1} << 25)) throw std::invalid_argument("AMF3: too many sealed members");
        writeU29(static_cast<std::uint32_t>(sealed.size() << 4 | (object.dynamic ? 0x08 : 0) | 0x03));
        writeString(object.className);
        for (const auto& name : sealed) writeString(name);
        // Registered before the member values go out, because a nested object may bring a new
        // layout that must get the next index.
        traits_.emplace(std::move(key), static_cast<std::uint32_t>(traits_.size()));
    }
    for (const auto& name : sealed) {
        const AmfValue* v = object.get(name);
        // A sealed name without a member still needs a value in its place, or the following values
        // would be matched to the wrong names.
        write(v ? *v : AmfValue());
    }
    if (!object.dynamic) return;
    for (const auto& [name, value] : object.members) {
        if (isSealed(name)) continue;
        if (name.empty()) throw std::invalid_argument("AMF3: a dynamic member needs a name");
        writeString(name);
        write(value);
    }
    out_.u8(0x01);
}

}  // namespace torvane::codec
