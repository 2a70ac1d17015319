#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace torvane::display2d {

// A layer's own clock: it moves only when its layer draws, and drives what is timed on the
// layer (tweens, delayed calls, per-frame work) by the seconds it is given.
class Juggler {
public:
    using Id = std::uint64_t;
    // Called with the seconds passed; answers false when done, and is then dropped.
    using Animatable = std::function<bool(double seconds)>;

    Id add(Animatable fn);
    void remove(Id id);
    bool contains(Id id) const;
    // `progress` gets 0..1 as the clock moves over `seconds`; `onComplete` follows the last step.
    Id tween(double seconds, std::function<void(double ratio)> progress, std::function<void()> onComplete = {});
    Id delayCall(double seconds, std::function<void()> fn);
    void purge() { items_.clear(); }

    void advanceTime(double seconds);
    double elapsed() const { return elapsed_; }

private:
    struct Item {
        Id id;
        std::shared_ptr<Animatable> fn;
    };
    std::vector<Item> items_;
    Id next_ = 1;
    double elapsed_ = 0;
};

}  // namespace torvane::display2d
