/*
 * Builds the C++ exception for a script error, joining name and message for what().
 */
#include "platform/js/ScriptError.hpp"

#include <utility>

namespace torvane::js {

namespace {
std::string describe(const std::string& name, const std::string& message)
{
    return name.empty() ? message : name + ": " + message;
}
}  // namespace

// The base is built before the members, so describe reads both strings before they are moved from.
ScriptError::ScriptError(std::string name, std::string message, int line, std::string stack, Value thrown)
    : std::runtime_error(describe(name, message)), name_(std::move(name)), message_(std::move(message)), line_(line),
      stack_(std::move(stack)), thrown_(std::move(thrown))
{}

}  // namespace torvane::js
