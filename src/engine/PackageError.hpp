#pragma once

#include <stdexcept>
#include <string>

namespace torvane {

// A project package that cannot be played. The message is the alert text as the shell's error
// road shows it ("Error while loading: " and the reason, no colon inside the reason).
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace torvane
