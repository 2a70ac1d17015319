#pragma once

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

// `engine.string`: text functions for project values, the text to work on coming first. They
// run on the script dialect's own string functions, so indexes count 16-bit code units and
// results match what a script computes itself.
class MyString final : public js::ScriptObject {
public:
    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // Every two-character sequence backslash, n becomes a line feed.
    static std::string format(std::string_view text);
};

}  // namespace torvane
