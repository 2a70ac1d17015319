#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

// The 67 case-sensitive key names of scripts and on-screen buttons, with their key codes.
class MyKeyboard {
public:
    // In insertion order.
    static const std::vector<std::pair<std::string, int>>& keys();
    static std::optional<int> code(std::string_view name);
};

}  // namespace torvane
