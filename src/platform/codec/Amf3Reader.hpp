#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/codec/AmfLimits.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/codec/ByteReader.hpp"

namespace torvane::codec {

// Reads AMF3 values one after another from borrowed bytes. The string, object and traits
// reference tables live as long as the reader, so later values may refer to earlier ones.
//
// A reference to an array or object that is still being read (a cycle) is refused with a
// DecodeError: values are shared-pointer trees, and a cycle among them would never be freed.
// A reference to a finished node reads as that same shared node.
class Amf3Reader {
public:
    explicit Amf3Reader(ByteView bytes, AmfLimits limits = {});

    AmfValue read();
    bool atEnd() const { return in_.atEnd(); }
    std::size_t position() const { return in_.position(); }

    // Byte arrays read from now on stay in the input: their values hold no bytes, and
    // `borrowed` answers where in the input each one's bytes are (the input must outlive them).
    void borrowByteArrays(bool on) { borrow_ = on; }
    ByteView borrowed(const AmfValue& byteArray) const;

    // Starts nesting at `depth` instead of 0, for a reader embedded in an AMF0 value.
    void setBaseDepth(std::size_t depth) { baseDepth_ = depth; }
    // The copy budget spent so far; an embedding reader carries it from one AMF3 value to the
    // next so that the cap holds for its whole input.
    std::size_t copiedBytes() const { return copied_; }
    void setCopiedBytes(std::size_t bytes) { copied_ = bytes; }

private:
    struct Traits {
        std::string className;
        std::vector<std::string> sealedNames;
        bool dynamic = false;
    };
    struct Entry {
        AmfValue value;
        bool complete = false;
    };

    AmfValue readValue(std::size_t depth);
    std::uint32_t readU29();
    std::string readString();
    // Reads a U29 header of an object-table type; returns true with `out` set when it was a
    // reference, else false with the inline payload (header >> 1) in `inlineValue`.
    bool readReference(AmfValue& out, std::uint32_t& inlineValue);
    std::size_t reserveEntry();
    AmfValue readArray(std::size_t depth);
    AmfValue readObject(std::size_t depth);
    const Traits& readTraits(std::uint32_t header);
    void chargeCopy(std::size_t bytes);

    ByteReader in_;
    AmfLimits limits_;
    std::size_t baseDepth_ = 0;
    std::size_t copied_ = 0;
    std::vector<std::string> strings_;
    std::vector<Entry> objects_;
    std::deque<Traits> traits_;  // deque: a Traits& stays valid while nested objects add more
    bool borrow_ = false;
    std::vector<std::pair<const Bytes*, ByteView>> borrowed_;
};

}  // namespace torvane::codec
