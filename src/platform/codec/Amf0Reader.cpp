/*
 * Decodes AMF0 by recursive descent: a marker byte picks the case in readValue, and containers
 * call it again for what they hold. Each AMF0 object and array takes the next slot in objects_ as
 * it starts, and a later reference names that slot. The table lives as long as the reader, so
 * successive reads share it.
 */
#include "platform/codec/Amf0Reader.hpp"

#include <cstdio>
#include <memory>

#include "platform/codec/Amf3Reader.hpp"
#include "platform/codec/AmfMarker.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/codec/MemberSink.hpp"

namespace torvane::codec {

Amf0Reader::Amf0Reader(ByteView bytes, AmfLimits limits) : in_(bytes, "AMF0"), limits_(limits) {}

AmfValue Amf0Reader::read() { return readValue(0); }

std::string Amf0Reader::readKey()
{
    std::uint16_t length = in_.u16();
    // The length is checked against the bytes left before the text is taken.
    in_.require(length, "string");
    return in_.text(length);
}

// Only containers are checked, the outermost at depth 0: with a limit of 2, containers at depths 0
// and 1 pass and one at depth 2 fails.
void Amf0Reader::checkDepth(std::size_t depth) const
{
    if (depth >= limits_.maxDepth) in_.fail("nesting deeper than " + std::to_string(limits_.maxDepth));
}

void Amf0Reader::readMembers(std::vector<std::pair<std::string, AmfValue>>& pairs, std::size_t depth)
{
    MemberSink sink(pairs);
    for (;;) {
        std::string key = readKey();
        // An object has no member count; it ends with an empty key followed by the end marker.
        if (key.empty()) {
            if (in_.u8() != static_cast<std::uint8_t>(Amf0Marker::ObjectEnd)) in_.fail("empty key without object end");
            return;
        }
        AmfValue value = readValue(depth + 1);
        sink.set(std::move(key), std::move(value));
    }
}

AmfValue Amf0Reader::readValue(std::size_t depth)
{
    // Kept for the error at the end, since reading the marker moves the position on.
    std::size_t markerAt = in_.position();
    auto marker = static_cast<Amf0Marker>(in_.u8());
    switch (marker) {
    case Amf0Marker::Number: return in_.f64();
    case Amf0Marker::Boolean: return in_.u8() != 0;
    case Amf0Marker::String: return readKey();
    case Amf0Marker::LongString: {
        std::uint32_t length = in_.u32();
        in_.require(length, "long string");
        return in_.text(length);
    }
    case Amf0Marker::XmlDoc: {
        std::uint32_t length = in_.u32();
        in_.require(length, "XML document");
        return AmfValue::xmlDoc(in_.text(length));
    }
    case Amf0Marker::Null: return AmfValue::null();
    case Amf0Marker::Undefined:
    case Amf0Marker::Unsupported: return {};
    case Amf0Marker::Date: {
        double ms = in_.f64();
        in_.s16();  // time zone: unused, dates are UTC
        return AmfValue::date(ms);
    }
    case Amf0Marker::Reference: {
        std::uint16_t index = in_.u16();
        if (index >= objects_.size())
            in_.fail("reference " + std::to_string(index) + " out of range (" + std::to_string(objects_.size()) +
                     " objects)");
        // The slot exists from the moment its object starts, so a member can name its own parent;
        // that is refused here.
        if (!objects_[index].complete)
            in_.fail("cyclic reference to object " + std::to_string(index) + " while it is being read");
        return objects_[index].value;
    }
    case Amf0Marker::Object:
    case Amf0Marker::TypedObject: {
        checkDepth(depth);
        auto node = std::make_shared<AmfObject>();
        if (marker == Amf0Marker::TypedObject) node->className = readKey();
        std::size_t index = objects_.size();
        // Registered before its members are read, so an outer object gets slot 0 and the first one
        // inside it slot 1. The slot is found again by index because nested objects grow the table
        // and may move its entries.
        objects_.push_back({AmfValue(node), false});
        readMembers(node->members, depth);
        objects_[index].complete = true;
        return objects_[index].value;
    }
    case Amf0Marker::EcmaArray: {
        checkDepth(depth);
        in_.u32();  // entry count: only a hint, the end marker is what counts
        auto node = std::make_shared<AmfArray>();
        std::size_t index = objects_.size();
        objects_.push_back({AmfValue(node), false});
        readMembers(node->associative, depth);
        objects_[index].complete = true;
        return objects_[index].value;
    }
    case Amf0Marker::StrictArray: {
        checkDepth(depth);
        std::uint32_t count = in_.u32();
        // Checked before reserve, so a huge count in a short input fails without allocating for
        // it.
        in_.require(count, "strict array");  // at least one byte per element
        auto node = std::make_shared<AmfArray>();
        std::size_t index = objects_.size();
        objects_.push_back({AmfValue(node), false});
        node->dense.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) node->dense.push_back(readValue(depth + 1));
        objects_[index].complete = true;
        return objects_[index].value;
    }
    case Amf0Marker::SwitchToAmf3: {
        Amf3Reader amf3(in_.rest(), limits_);
        // The AMF3 part continues at the present depth, so switching formats does not restart the
        // nesting limit.
        amf3.setBaseDepth(depth);
        amf3.setCopiedBytes(amf3Copied_);
        AmfValue value = amf3.read();
        // The count is carried from one AMF3 part to the next, as each gets a new reader.
        amf3Copied_ = amf3.copiedBytes();
        // The AMF3 reader worked on its own view, so this one must step over what it consumed.
        in_.skip(amf3.position());
        return value;
    }
    case Amf0Marker::ObjectEnd: in_.fail("object end outside an object");
    case Amf0Marker::MovieClip:
    case Amf0Marker::RecordSet: break;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(marker));
    throw DecodeError("AMF0: unsupported type marker " + std::string(hex) + " at offset " + std::to_string(markerAt));
}

}  // namespace torvane::codec
