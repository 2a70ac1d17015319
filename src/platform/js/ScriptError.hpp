#pragma once

#include <stdexcept>
#include <string>

#include "platform/js/Value.hpp"

namespace torvane::js {

// A script error as C++ sees it: what() is "TypeName: message" ("TypeError: x is not a
// function"), or the thrown value's text when the script threw something that is not an error.
class ScriptError : public std::runtime_error {
public:
    ScriptError(std::string name, std::string message, int line = 0, std::string stack = {}, Value thrown = {});

    const std::string& name() const { return name_; }  // "TypeError"; empty for non-errors
    const std::string& message() const { return message_; }
    int line() const { return line_; }                   // script line, 0 when unknown
    const std::string& stack() const { return stack_; }  // stack text, empty when none
    const Value& thrown() const { return thrown_; }      // the value the script threw

private:
    std::string name_;
    std::string message_;
    int line_;
    std::string stack_;
    Value thrown_;
};

}  // namespace torvane::js
