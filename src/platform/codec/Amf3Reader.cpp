/*
 * Decodes AMF3 by recursive descent: readValue takes one marker byte and dispatches, and readArray
 * and readObject call back into it one level deeper. Tables of strings, nodes and class layouts
 * grow as inline items are met, and later headers point into them by index, so items must be added
 * in exactly the order the encoder counted them. Text duplicated through references is charged to
 * a budget that runs across all values read.
 */
#include "platform/codec/Amf3Reader.hpp"

#include <cstdio>

#include "platform/codec/AmfMarker.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/codec/MemberSink.hpp"

namespace torvane::codec {

Amf3Reader::Amf3Reader(ByteView bytes, AmfLimits limits) : in_(bytes, "AMF3"), limits_(limits) {}

AmfValue Amf3Reader::read() { return readValue(baseDepth_); }

// Variable-length integer of up to 29 bits: three bytes give 7 bits each while their top bit is
// set, and a fourth gives all 8 (3 * 7 + 8 = 29). For example 0x81 0x00 reads as 1 << 7 | 0 = 128.
std::uint32_t Amf3Reader::readU29()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint8_t b = in_.u8();
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return value;
    }
    return (value << 8) | in_.u8();
}

void Amf3Reader::chargeCopy(std::size_t bytes)
{
    copied_ += bytes;
    if (copied_ > limits_.maxCopiedBytes)
        in_.fail("references copy more than " + std::to_string(limits_.maxCopiedBytes) + " bytes of text");
}

std::string Amf3Reader::readString()
{
    std::uint32_t header = readU29();
    // The low bit tells the forms apart: 6 is a reference to entry 3, while 7 announces 3 bytes of
    // text.
    if (!(header & 1)) {
        std::uint32_t index = header >> 1;
        if (index >= strings_.size())
            in_.fail("string reference " + std::to_string(index) + " out of range (" + std::to_string(strings_.size()) +
                     " strings)");
        chargeCopy(strings_[index].size());
        return strings_[index];
    }
    std::uint32_t length = header >> 1;
    in_.require(length, "string");
    std::string s = in_.text(length);
    // The empty string takes no table slot; giving it one would shift the index of each string
    // after it.
    if (!s.empty()) strings_.push_back(s);
    return s;
}

bool Amf3Reader::readReference(AmfValue& out, std::uint32_t& inlineValue)
{
    std::uint32_t header = readU29();
    if (header & 1) {
        inlineValue = header >> 1;
        return false;
    }
    std::uint32_t index = header >> 1;
    if (index >= objects_.size())
        in_.fail("object reference " + std::to_string(index) + " out of range (" + std::to_string(objects_.size()) +
                 " objects)");
    const Entry& entry = objects_[index];
    // An entry stays incomplete while its children are read, so an array holding a reference to
    // itself stops here.
    if (!entry.complete) in_.fail("cyclic reference to object " + std::to_string(index) + " while it is being read");
    // XML text lives in the value itself, so handing it out again duplicates it; arrays, objects
    // and byte arrays are shared by pointer and are not charged.
    if (auto type = entry.value.type(); type == AmfValue::Type::Xml || type == AmfValue::Type::XmlDoc)
        chargeCopy(entry.value.asText().size());
    out = entry.value;
    return true;
}

// Returns an index, not a reference, because nested values append to the vector and may move its
// entries.
std::size_t Amf3Reader::reserveEntry()
{
    objects_.push_back({});
    return objects_.size() - 1;
}

AmfValue Amf3Reader::readValue(std::size_t depth)
{
    std::size_t markerAt = in_.position();
    auto marker = static_cast<Amf3Marker>(in_.u8());
    AmfValue ref;
    std::uint32_t payload = 0;
    switch (marker) {
    case Amf3Marker::Undefined: return {};
    case Amf3Marker::Null: return AmfValue::null();
    case Amf3Marker::False: return false;
    case Amf3Marker::True: return true;
    case Amf3Marker::Integer: {
        // Bit 28 is the sign: 0x1FFFFFFF becomes 0xFFFFFFF8 after the left shift, and the right
        // shift brings it back as -1.
        std::uint32_t u = readU29();
        // Sign-extend the 29-bit value.
        return static_cast<std::int32_t>(u << 3) >> 3;
    }
    case Amf3Marker::Double: return in_.f64();
    case Amf3Marker::String: return readString();
    case Amf3Marker::XmlDoc:
    case Amf3Marker::Xml: {
        if (readReference(ref, payload)) return ref;
        in_.require(payload, "XML text");
        std::string text = in_.text(payload);
        AmfValue v = marker == Amf3Marker::Xml ? AmfValue::xml(std::move(text)) : AmfValue::xmlDoc(std::move(text));
        objects_.push_back({v, true});
        return v;
    }
    case Amf3Marker::Date: {
        if (readReference(ref, payload)) return ref;
        AmfValue v = AmfValue::date(in_.f64());
        objects_.push_back({v, true});
        return v;
    }
    case Amf3Marker::Array: return readArray(depth);
    case Amf3Marker::Object: return readObject(depth);
    case Amf3Marker::ByteArray: {
        if (readReference(ref, payload)) return ref;
        in_.require(payload, "byte array");
        ByteView b = in_.take(payload);
        AmfValue v = AmfValue::byteArray(borrow_ ? Bytes() : Bytes(b.begin(), b.end()));
        // Keyed by the address of the shared buffer. The entry added below keeps that buffer
        // alive, so the address stays unique for the reader's lifetime and also finds the bytes
        // for a value obtained by reference.
        if (borrow_) borrowed_.emplace_back(&v.asBytes(), b);
        objects_.push_back({v, true});
        return v;
    }
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(marker));
    throw DecodeError("AMF3: unsupported type marker " + std::string(hex) + " at offset " + std::to_string(markerAt));
}

// Gives an empty view both for other types and for byte arrays read while borrowing was off.
ByteView Amf3Reader::borrowed(const AmfValue& byteArray) const
{
    if (!byteArray.isByteArray()) return {};
    for (const auto& [bytes, view] : borrowed_)
        if (bytes == &byteArray.asBytes()) return view;
    return {};
}

AmfValue Amf3Reader::readArray(std::size_t depth)
{
    AmfValue ref;
    std::uint32_t denseCount = 0;
    if (readReference(ref, denseCount)) return ref;
    // The outermost container has the base depth, so with base 0 a limit of 256 allows the levels
    // 0 to 255.
    if (depth >= limits_.maxDepth) in_.fail("nesting deeper than " + std::to_string(limits_.maxDepth));
    auto node = std::make_shared<AmfArray>();
    std::size_t index = reserveEntry();
    objects_[index].value = AmfValue(node);
    MemberSink associative(node->associative);
    for (;;) {
        // Named entries come first and end at an empty key; the dense count was in the header, but
        // its elements follow last.
        std::string key = readString();
        if (key.empty()) break;
        AmfValue value = readValue(depth + 1);
        associative.set(std::move(key), std::move(value));
    }
    // Each element takes at least one byte, so a count beyond the input is refused before
    // anything is reserved for it.
    in_.require(denseCount, "dense array part");
    node->dense.reserve(denseCount);
    for (std::uint32_t i = 0; i < denseCount; ++i) node->dense.push_back(readValue(depth + 1));
    objects_[index].complete = true;
    return objects_[index].value;
}

// Bit 0 marks an inline layout, bit 1 an externalizable class, bit 2 dynamic members, and the rest
// is the sealed count. So 13 (binary 1101) is an inline dynamic layout with one sealed name, and 4
// is a reference to layout 2.
const Amf3Reader::Traits& Amf3Reader::readTraits(std::uint32_t header)
{
    // `header` is the object header without its low (inline object) bit.
    if (!(header & 1)) {
        std::uint32_t index = header >> 1;
        if (index >= traits_.size())
            in_.fail("traits reference " + std::to_string(index) + " out of range (" + std::to_string(traits_.size()) +
                     " traits)");
        const Traits& t = traits_[index];
        // The caller copies the class name and the sealed names into its new object, so their
        // total length is charged each time a layout is reused.
        std::size_t copy = t.className.size();
        for (const auto& name : t.sealedNames) copy += name.size();
        chargeCopy(copy);
        return t;
    }
    if (header & 2) in_.fail("externalizable objects are not supported");
    Traits t;
    t.dynamic = (header & 4) != 0;
    std::uint32_t sealedCount = header >> 3;
    t.className = readString();
    in_.require(sealedCount, "sealed member names");
    t.sealedNames.reserve(sealedCount);
    for (std::uint32_t i = 0; i < sealedCount; ++i) t.sealedNames.push_back(readString());
    traits_.push_back(std::move(t));
    return traits_.back();
}

AmfValue Amf3Reader::readObject(std::size_t depth)
{
    AmfValue ref;
    std::uint32_t header = 0;
    if (readReference(ref, header)) return ref;
    if (depth >= limits_.maxDepth) in_.fail("nesting deeper than " + std::to_string(limits_.maxDepth));
    auto node = std::make_shared<AmfObject>();
    std::size_t index = reserveEntry();
    objects_[index].value = AmfValue(node);
    // Traits come before any member, so they are registered before a nested object can refer
    // to them; the object itself is in the table already, as the format requires.
    const Traits& traits = readTraits(header);
    node->className = traits.className;
    node->sealedNames = traits.sealedNames;
    node->dynamic = traits.dynamic;
    node->members.reserve(traits.sealedNames.size());
    // Sealed values carry no names in the input; each is matched to its name by position.
    for (const auto& name : node->sealedNames) node->members.emplace_back(name, readValue(depth + 1));
    if (node->dynamic) {
        MemberSink members(node->members);
        for (;;) {
            std::string name = readString();
            if (name.empty()) break;
            AmfValue value = readValue(depth + 1);
            members.set(std::move(name), std::move(value));
        }
    }
    objects_[index].complete = true;
    return objects_[index].value;
}

}  // namespace torvane::codec
