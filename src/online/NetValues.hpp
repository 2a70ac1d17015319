#pragma once

#include "platform/codec/AmfValue.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

// Network records between script values and their wire form. Only data crosses: numbers,
// booleans, texts, null, and lists and plain records of those; functions and native objects
// never do, and nesting is bounded so a hostile record cannot exhaust the stack.
class NetValues {
public:
    static constexpr int maxDepth = 8;

    static codec::AmfValue fromScript(const js::Value& value, int depth = 0);
    static js::Value toScript(js::Heap& heap, const codec::AmfValue& value, int depth = 0);
    // The record under `key` of an object value, or undefined.
    static const codec::AmfValue* member(const codec::AmfObject& record, std::string_view key);
    static std::string text(const codec::AmfObject& record, std::string_view key);
    static bool flag(const codec::AmfObject& record, std::string_view key);
};

}  // namespace torvane
