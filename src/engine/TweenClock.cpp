/*
 * Runs timed callbacks from a map of tweens keyed by id. Each advance adds the elapsed time to
 * every tween it visits, turns it into a number of runs, and either passes on the eased progress
 * or completes the tween. Callbacks may re-enter the clock to add tweens, which are first visited
 * by the next advance.
 */
#include "engine/TweenClock.hpp"

#include <cmath>
#include <vector>

#include <spdlog/spdlog.h>

namespace torvane {

TweenClock::TweenId TweenClock::add(double seconds, Transitions::Ease ease, int repeatCount, Apply apply,
                                    std::function<void()> onComplete)
{
    // A zero duration does not complete here: the tween waits for the next advance, even one of 0
    // seconds.
    if (!std::isfinite(seconds) || seconds < 0.0) {
        seconds = 0.0;
    }
    const TweenId id = nextId_++;
    // A negative repeat count means a single run, while 0 is kept as the mark of an endless tween.
    tweens_.emplace(id,
                    Tween{seconds, ease, repeatCount < 0 ? 1 : repeatCount, std::move(apply), std::move(onComplete)});
    return id;
}

void TweenClock::remove(TweenId id) { tweens_.erase(id); }

void TweenClock::purge() { tweens_.clear(); }

void TweenClock::advance(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0) {
        return;
    }
    // Callbacks may add or remove tweens, so walk a snapshot of the ids.
    std::vector<TweenId> ids;
    ids.reserve(tweens_.size());
    for (const auto& entry : tweens_) {
        ids.push_back(entry.first);
    }
    for (TweenId id : ids) {
        // An earlier callback in this same pass may have removed the tween.
        auto it = tweens_.find(id);
        if (it == tweens_.end()) {
            continue;
        }
        Tween& tween = it->second;
        tween.time += seconds;
        // With 2 seconds per run, a time of 5 gives 2.5 runs: a repeat count of 2 is finished, and
        // an endless tween stands at progress 0.5. Infinity makes a zero-length tween with a
        // repeat count finish at once.
        const double runs = tween.seconds > 0.0 ? tween.time / tween.seconds : INFINITY;
        if (tween.repeatCount > 0 && runs >= tween.repeatCount) {
            // The callbacks are moved out and the entry erased first, so they may purge the clock
            // or add a successor without touching a live entry. The tween reference is dead after
            // the erase.
            Apply apply = std::move(tween.apply);
            std::function<void()> onComplete = std::move(tween.onComplete);
            tweens_.erase(it);
            try {
                if (apply) {
                    // The end value is given as exactly 1, past the easing function, and time
                    // beyond the end is dropped. If this throws, onComplete is not called.
                    apply(1.0);
                }
                if (onComplete) {
                    onComplete();
                }
            } catch (const std::exception& error) {
                spdlog::debug("tween: {}", error.what());
            }
            continue;
        }
        try {
            if (tween.apply) {
                // Only the fraction of the current run is eased, so each repeat starts again from
                // 0. An endless zero-length tween has no fraction and gets progress 1 on every
                // advance.
                tween.apply(tween.ease(tween.seconds > 0.0 ? runs - std::floor(runs) : 1.0));
            }
        } catch (const std::exception& error) {
            // A setter that throws ends its own tween, not the others of the frame.
            spdlog::debug("tween: {}", error.what());
            tweens_.erase(id);
        }
    }
}

}  // namespace torvane
