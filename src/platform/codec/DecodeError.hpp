#pragma once

#include <stdexcept>
#include <string>

namespace torvane::codec {

// The one error every reader of this layer throws for input it cannot decode: truncated,
// oversized, malformed or hostile bytes. The message says what was wrong and where.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const std::string& message);
    ~DecodeError() override;
};

}  // namespace torvane::codec
