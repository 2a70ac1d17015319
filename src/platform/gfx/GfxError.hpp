#pragma once

#include <stdexcept>
#include <string>

namespace torvane::gfx {

// A GPU object could not be made or used: a shader that does not compile (its log is in the
// message), a program that does not link, an incomplete render target.
class GfxError : public std::runtime_error {
public:
    explicit GfxError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace torvane::gfx
