/*
 * Builds the protocol error, putting "RTMP: " before the given text.
 */
#include "platform/net/RtmpError.hpp"

namespace torvane::net {

RtmpError::RtmpError(const std::string& message) : std::runtime_error("RTMP: " + message) {}
RtmpError::~RtmpError() = default;

}  // namespace torvane::net
