#pragma once

#include <string>
#include <vector>

#include "platform/codec/AmfLimits.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/codec/ByteReader.hpp"

namespace torvane::codec {

// Reads AMF0 values one after another (an RTMP command is such a sequence). Objects, typed
// objects and both kinds of array go into one reference table that lives as long as the
// reader; as in AMF3, a reference to a node still being read is refused and a reference to a
// finished node reads as that same node. A value behind the AMF3 switch marker is read with
// its own fresh AMF3 tables. An ECMA array reads into the associative part in stream order.
class Amf0Reader {
public:
    explicit Amf0Reader(ByteView bytes, AmfLimits limits = {});

    AmfValue read();
    bool atEnd() const { return in_.atEnd(); }
    std::size_t position() const { return in_.position(); }

private:
    struct Entry {
        AmfValue value;
        bool complete = false;
    };

    AmfValue readValue(std::size_t depth);
    std::string readKey();
    // Key/value pairs up to the empty key and the object-end marker.
    void readMembers(std::vector<std::pair<std::string, AmfValue>>& pairs, std::size_t depth);
    void checkDepth(std::size_t depth) const;

    ByteReader in_;
    AmfLimits limits_;
    std::vector<Entry> objects_;
    std::size_t amf3Copied_ = 0;
};

}  // namespace torvane::codec
