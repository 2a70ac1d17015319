#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "engine/Transitions.hpp"

namespace torvane {

// The clock of the property tweens. It moves only when the frame loop advances it (in `Play`),
// so a paused game freezes every tween where it is.
class TweenClock {
public:
    using TweenId = std::uint64_t;
    // Receives the eased progress, 0 at the start of a run and 1 at its end.
    using Apply = std::function<void(double)>;

    // A repeat count of 0 runs without end; a non-finite or negative duration counts as 0.
    TweenId add(double seconds, Transitions::Ease ease, int repeatCount, Apply apply, std::function<void()> onComplete);
    // Ends the tween where it is, without completing it.
    void remove(TweenId id);
    void advance(double seconds);
    // Ends every tween without completing.
    void purge();

    bool contains(TweenId id) const { return tweens_.contains(id); }
    std::size_t size() const { return tweens_.size(); }

private:
    struct Tween {
        double seconds;
        Transitions::Ease ease;
        int repeatCount;
        Apply apply;
        std::function<void()> onComplete;
        double time = 0.0;
    };

    std::map<TweenId, Tween> tweens_;
    TweenId nextId_ = 1;
};

}  // namespace torvane
