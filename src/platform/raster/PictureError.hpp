#pragma once

#include <stdexcept>
#include <string>

namespace torvane::raster {

// A picture could not be decoded, encoded or made: damaged or unsupported input, or a size
// beyond Picture::kMaxPixels. The message says which.
class PictureError : public std::runtime_error {
public:
    explicit PictureError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace torvane::raster
