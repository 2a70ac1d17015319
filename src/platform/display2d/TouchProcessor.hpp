#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/display2d/Touch.hpp"

namespace torvane::display2d {

class Sprite;

// Turns raw pointer changes into touch events on a display tree. Changes wait in a queue until
// the owner advances (a layer does so when it draws); each one then gives one event: the target
// is hit-tested at begin and kept until the touch ends, a hover hit-tests every time, and when
// the hover moves off an object that object hears one more event without it.
class TouchProcessor {
public:
    static constexpr std::size_t kMaxQueued = 512;  // a layer that is not drawn keeps no more

    explicit TouchProcessor(Sprite& root) : root_(root) {}

    // Phases Began, Moved, Ended or Hover; positions in the root's parent space.
    void enqueue(std::int64_t id, TouchPhase phase, double x, double y);
    // What a listener throws reaches the caller after every queued change has been dispatched.
    void advance();
    // Forgets queued changes and touches in progress; nothing is dispatched.
    void cancel();
    const std::vector<Touch>& touches() const { return touches_; }

private:
    struct Change {
        std::int64_t id;
        TouchPhase phase;
        double x, y;
    };
    void process(const Change& change);
    Touch* find(std::int64_t id);
    std::shared_ptr<class DisplayObject> hit(double x, double y) const;

    Sprite& root_;
    std::deque<Change> queue_;
    std::vector<Touch> touches_;
};

}  // namespace torvane::display2d
