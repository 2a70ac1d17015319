/*
 * Hands the message to std::runtime_error, whose what() returns it.
 */
#include "platform/codec/DecodeError.hpp"

namespace torvane::codec {

DecodeError::DecodeError(const std::string& message) : std::runtime_error(message) {}

DecodeError::~DecodeError() = default;

}  // namespace torvane::codec
