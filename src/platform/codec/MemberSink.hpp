#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/codec/AmfValue.hpp"

namespace torvane::codec {

// Fills the member list of a node being read: a repeated key replaces the earlier value in
// place, as AmfObject::set does, but in constant time, so a stream with a million members
// costs a million steps rather than a million squared.
class MemberSink {
public:
    explicit MemberSink(std::vector<std::pair<std::string, AmfValue>>& pairs);

    void set(std::string key, AmfValue value);

private:
    std::vector<std::pair<std::string, AmfValue>>& pairs_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace torvane::codec
