#pragma once

#include <stdexcept>
#include <string>

namespace torvane::scene3d {

// A model or animation file that could not be read: damaged, empty or of an unknown kind.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace torvane::scene3d
