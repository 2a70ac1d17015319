#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/codec/AmfValue.hpp"
#include "platform/codec/ByteWriter.hpp"

namespace torvane::codec {

// Writes AMF0 values one after another. Integers go out as numbers; what AMF0 cannot carry (a
// byte array, an XML value, an object with sealed members) goes out behind the AMF3 switch. An array with an
// associative part is an ECMA array (dense elements under the keys "0", "1", ...), else a
// strict array; an object with a class name is a typed object. A node met twice is a reference.
class Amf0Writer {
public:
    // Throws std::invalid_argument for an empty or over-long member key.
    void write(const AmfValue& value);
    // Writes any value as AMF3 behind the switch marker, with fresh AMF3 tables.
    void writeAmf3(const AmfValue& value);

    const Bytes& data() const { return out_.data(); }
    Bytes take() { return out_.take(); }

private:
    void writeKey(const std::string& key);
    void writeMembers(const std::vector<std::pair<std::string, AmfValue>>& members);
    bool writeReference(const void* node);

    ByteWriter out_;
    std::unordered_map<const void*, std::uint32_t> objects_;
};

}  // namespace torvane::codec
