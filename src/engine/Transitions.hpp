#pragma once

#include <string_view>

namespace torvane {

// The named easing curves of property tweens: progress 0..1 in, eased progress out.
class Transitions {
public:
    using Ease = double (*)(double);
    // An unknown name is "linear".
    static Ease find(std::string_view name);
};

}  // namespace torvane
