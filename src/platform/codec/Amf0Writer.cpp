/*
 * Turns a value tree into AMF0 bytes by recursion: write picks an encoding by type and calls
 * itself for the children of a container, all appending to one buffer. The table of nodes already
 * written is shared by all calls on the same writer, and its numbering follows the order in which
 * arrays and objects start. Values handed to writeAmf3 bypass that table.
 */
#include "platform/codec/Amf0Writer.hpp"

#include <stdexcept>

#include "platform/codec/Amf3Writer.hpp"
#include "platform/codec/AmfMarker.hpp"

namespace torvane::codec {
namespace {

void marker(ByteWriter& out, Amf0Marker m) { out.u8(static_cast<std::uint8_t>(m)); }

}  // namespace

void Amf0Writer::writeKey(const std::string& key)
{
    // The length field has 16 bits, so 65535 bytes is the longest key; the class name of a typed
    // object comes through here too and has the same limit.
    if (key.size() > 0xFFFF) throw std::invalid_argument("AMF0: a key of " + std::to_string(key.size()) + " bytes");
    out_.u16(static_cast<std::uint16_t>(key.size()));
    out_.text(key);
}

void Amf0Writer::writeMembers(const std::vector<std::pair<std::string, AmfValue>>& members)
{
    for (const auto& [key, value] : members) {
        // An empty key followed by the end marker closes the list, so an empty member name would
        // look like the start of that ending.
        if (key.empty()) throw std::invalid_argument("AMF0: a member needs a name");
        writeKey(key);
        write(value);
    }
    out_.u16(0);
    marker(out_, Amf0Marker::ObjectEnd);
}

bool Amf0Writer::writeReference(const void* node)
{
    if (auto it = objects_.find(node); it != objects_.end()) {
        // The range matters only on a repeat: the node numbered 65536 is still written in full the
        // first time and fails when it comes again.
        if (it->second > 0xFFFF) throw std::invalid_argument("AMF0: a repeated node past the reference range");
        marker(out_, Amf0Marker::Reference);
        out_.u16(static_cast<std::uint16_t>(it->second));
        return true;
    }
    // Numbered before its children are written, so an outer array gets 0 and an array inside it 1,
    // and a child pointing back to its parent ends as a reference.
    objects_.emplace(node, static_cast<std::uint32_t>(objects_.size()));
    return false;
}

void Amf0Writer::writeAmf3(const AmfValue& value)
{
    marker(out_, Amf0Marker::SwitchToAmf3);
    Amf3Writer amf3;
    amf3.write(value);
    out_.bytes(amf3.data());
}

void Amf0Writer::write(const AmfValue& value)
{
    using T = AmfValue::Type;
    switch (value.type()) {
    case T::Undefined: marker(out_, Amf0Marker::Undefined); return;
    case T::Null: marker(out_, Amf0Marker::Null); return;
    case T::Boolean:
        marker(out_, Amf0Marker::Boolean);
        out_.u8(value.asBool() ? 1 : 0);
        return;
    case T::Integer:
    case T::Double:
        marker(out_, Amf0Marker::Number);
        out_.f64(value.asNumber());
        return;
    case T::String: {
        const std::string& s = value.asString();
        if (s.size() <= 0xFFFF) {
            marker(out_, Amf0Marker::String);
            out_.u16(static_cast<std::uint16_t>(s.size()));
        } else {
            if (s.size() > 0xFFFFFFFFu) throw std::invalid_argument("AMF0: string too long");
            marker(out_, Amf0Marker::LongString);
            out_.u32(static_cast<std::uint32_t>(s.size()));
        }
        out_.text(s);
        return;
    }
    case T::XmlDoc: {
        const std::string& s = value.asText();
        if (s.size() > 0xFFFFFFFFu) throw std::invalid_argument("AMF0: XML document too long");
        marker(out_, Amf0Marker::XmlDoc);
        out_.u32(static_cast<std::uint32_t>(s.size()));
        out_.text(s);
        return;
    }
    case T::Date:
        marker(out_, Amf0Marker::Date);
        out_.f64(value.asDate());
        // The time zone field, which AMF0 reserves and expects to be zero.
        out_.s16(0);
        return;
    case T::Xml:
    case T::ByteArray: writeAmf3(value); return;
    case T::Object: {
        const AmfObject& o = value.asObject();
        // Tested ahead of writeReference, since an object sent as AMF3 must not use up an AMF0
        // number; a second occurrence is sent in full again.
        if (!o.sealedNames.empty() || !o.dynamic) {
            writeAmf3(value);
            return;
        }
        if (writeReference(value.node())) return;
        if (o.className.empty()) {
            marker(out_, Amf0Marker::Object);
        } else {
            marker(out_, Amf0Marker::TypedObject);
            writeKey(o.className);
        }
        writeMembers(o.members);
        return;
    }
    case T::Array: {
        if (writeReference(value.node())) return;
        const AmfArray& a = value.asArray();
        if (a.associative.empty()) {
            if (a.dense.size() > 0xFFFFFFFFu) throw std::invalid_argument("AMF0: array too long");
            marker(out_, Amf0Marker::StrictArray);
            out_.u32(static_cast<std::uint32_t>(a.dense.size()));
            for (const auto& v : a.dense) write(v);
            return;
        }
        marker(out_, Amf0Marker::EcmaArray);
        // Two dense elements and one named member give a count of 3.
        out_.u32(static_cast<std::uint32_t>(a.dense.size() + a.associative.size()));
        for (std::size_t i = 0; i < a.dense.size(); ++i) {
            writeKey(std::to_string(i));
            write(a.dense[i]);
        }
        writeMembers(a.associative);
        return;
    }
    }
}

}  // namespace torvane::codec
