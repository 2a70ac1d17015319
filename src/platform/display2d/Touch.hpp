#pragma once

#include <cstdint>
#include <memory>

namespace torvane::display2d {

class DisplayObject;

enum class TouchPhase { Began, Moved, Stationary, Ended, Hover };

// One finger, or the mouse. The target is fixed when the touch begins and stays while it moves
// and ends, wherever it then is; a hovering pointer's target is the object under it.
struct Touch {
    static constexpr std::int64_t kMouseId = -1;

    std::int64_t id = 0;
    TouchPhase phase = TouchPhase::Began;
    double globalX = 0, globalY = 0;  // logical stage units
    std::weak_ptr<DisplayObject> target;
};

}  // namespace torvane::display2d
