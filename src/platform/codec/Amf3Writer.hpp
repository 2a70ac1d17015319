#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/codec/AmfValue.hpp"
#include "platform/codec/ByteWriter.hpp"

namespace torvane::codec {

// Writes AMF3 values one after another. Like the reader, its reference tables span every value
// written: a repeated string, class layout or shared node is sent as a reference, which also
// keeps a cycle built in memory from looping.
class Amf3Writer {
public:
    // Throws std::invalid_argument for what AMF3 cannot carry: an empty dynamic member or
    // array key, members of a sealed object outside its sealed names, a text of 2^28 bytes
    // or more.
    void write(const AmfValue& value);

    const Bytes& data() const { return out_.data(); }
    Bytes take() { return out_.take(); }

private:
    using TraitsKey = std::tuple<std::string, std::vector<std::string>, bool>;

    void writeU29(std::uint32_t value);
    void writeLength(std::size_t length);  // inline length with the low flag bit set
    void writeString(const std::string& s);
    // Writes a reference and returns true when `node` went out before; else registers it.
    bool writeReference(const void* node);
    void writeArray(const AmfArray& array);
    void writeObject(const AmfObject& object);

    ByteWriter out_;
    std::unordered_map<std::string, std::uint32_t> strings_;
    std::unordered_map<const void*, std::uint32_t> objects_;
    std::uint32_t objectCount_ = 0;  // dates and XML take table slots too
    std::map<TraitsKey, std::uint32_t> traits_;
};

}  // namespace torvane::codec
