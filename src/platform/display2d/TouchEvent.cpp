/*
 * Picks out the touches that concern one object, optionally in one phase. getTouch() takes the
 * front of what getTouches() finds, so both follow the same rules and the event's own order.
 */
#include "platform/display2d/TouchEvent.hpp"

#include "platform/display2d/DisplayObject.hpp"

namespace torvane::display2d {

std::vector<Touch> TouchEvent::getTouches(const DisplayObject& on, std::optional<TouchPhase> phase) const
{
    std::vector<Touch> found;
    for (const Touch& touch : touches_) {
        if (phase && touch.phase != *phase) {
            continue;
        }
        // A touch that hit nothing, or whose target has since been destroyed, locks to null and
        // matches no object.
        const auto target = touch.target.lock();
        if (target && on.contains(*target)) {
            found.push_back(touch);
        }
    }
    return found;
}

std::optional<Touch> TouchEvent::getTouch(const DisplayObject& on, std::optional<TouchPhase> phase) const
{
    auto found = getTouches(on, phase);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

}  // namespace torvane::display2d
