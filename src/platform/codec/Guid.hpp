#pragma once

#include <string>

namespace torvane::codec {

// Object and project guids: 36 characters, upper-case hexadecimal in 8-4-4-4-12 groups.
class Guid {
public:
    static std::string create();
};

}  // namespace torvane::codec
