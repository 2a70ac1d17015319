/*
 * Runs timed callbacks from one list. Tweens and delayed calls are closures that count their own
 * time and go through add like any other item, so a single loop in advanceTime serves them all and
 * drops each one that answers false.
 */
#include "platform/display2d/Juggler.hpp"

#include <algorithm>
#include <cmath>

namespace torvane::display2d {

Juggler::Id Juggler::add(Animatable fn)
{
    const Id id = next_++;
    // Held by shared pointer so that the list copied in advanceTime runs this same closure, and
    // the time counted inside it survives from step to step.
    items_.push_back({id, std::make_shared<Animatable>(std::move(fn))});
    return id;
}

void Juggler::remove(Id id)
{
    std::erase_if(items_, [id](const Item& i) { return i.id == id; });
}

bool Juggler::contains(Id id) const
{
    return std::any_of(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
}

Juggler::Id Juggler::tween(double seconds, std::function<void(double)> progress, std::function<void()> onComplete)
{
    double passed = 0;
    return add([=](double dt) mutable {
        passed += dt;
        // A length of zero or less completes on the first step with ratio 1.
        const double ratio = seconds > 0 ? std::min(1.0, passed / seconds) : 1.0;
        progress(ratio);
        if (ratio < 1.0) {
            return true;
        }
        if (onComplete) {
            onComplete();
        }
        return false;
    });
}

Juggler::Id Juggler::delayCall(double seconds, std::function<void()> fn)
{
    double left = seconds;
    return add([=](double dt) mutable {
        left -= dt;
        if (left > 0) {
            return true;
        }
        fn();
        return false;
    });
}

void Juggler::advanceTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    elapsed_ += seconds;
    // Items added while we advance wait for the next step.
    const std::vector<Item> now = items_;
    for (const Item& item : now) {
        if (!contains(item.id)) {
            continue;  // removed by an earlier item
        }
        // The copied list keeps the function alive even if it removes itself while running.
        if (!(*item.fn)(seconds)) {
            remove(item.id);
        }
    }
}

}  // namespace torvane::display2d
