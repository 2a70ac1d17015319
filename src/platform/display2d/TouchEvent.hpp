#pragma once

#include <optional>
#include <vector>

#include "platform/display2d/Touch.hpp"

namespace torvane::display2d {

// What touch listeners receive: every touch the stage knows at that moment (changed ones with
// their new phase, the others as stationary). It bubbles from each touched target up to the
// root; a listener may stop it from reaching the parents of the object it listens on.
class TouchEvent {
public:
    explicit TouchEvent(std::vector<Touch> touches) : touches_(std::move(touches)) {}

    const std::vector<Touch>& touches() const { return touches_; }
    // The first touch whose target is `on` or inside it, in the phase when one is given.
    std::optional<Touch> getTouch(const DisplayObject& on, std::optional<TouchPhase> phase = std::nullopt) const;
    std::vector<Touch> getTouches(const DisplayObject& on, std::optional<TouchPhase> phase = std::nullopt) const;

    void stopPropagation() { stopped_ = true; }
    bool stopped() const { return stopped_; }
    // The object whose listeners run now.
    DisplayObject* currentTarget() const { return current_; }

private:
    friend class TouchProcessor;
    std::vector<Touch> touches_;
    bool stopped_ = false;
    DisplayObject* current_ = nullptr;
};

}  // namespace torvane::display2d
