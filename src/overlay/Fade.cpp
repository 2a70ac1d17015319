/*
 * Drives a value from a stage frame listener, computing it from elapsed clock time rather than
 * frame count.
 */
#include "overlay/Fade.hpp"

#include <algorithm>

namespace torvane {

void Fade::play(double from, double to, std::function<void(double)> update, std::function<void()> end)
{
    // Drops the running listener, so two never step at once.
    stop();
    from_ = from;
    to_ = to;
    startMs_ = stage_.clock().nowMs();
    update_ = std::move(update);
    end_ = std::move(end);
    listener_ = stage_.addListener("enterFrame", [this] { step(); });
}

void Fade::stop()
{
    if (listener_ != 0) {
        stage_.removeListener(listener_);
        listener_ = 0;
    }
}

void Fade::step()
{
    const double passed = stage_.clock().nowMs() - startMs_;
    // 500 of 2000 ms gives 0.25; a duration of zero or less ends on the first frame.
    const double ratio = durationMs_ > 0 ? std::clamp(passed / durationMs_, 0.0, 1.0) : 1.0;
    // Copies: the callbacks may start another fade on this object.
    const auto update = update_;
    if (ratio >= 1.0) {
        const auto end = end_;
        // Stopped before the callbacks, so a fade they start survives.
        stop();
        if (update) update(to_);
        if (end) end();
        return;
    }
    if (update) update(from_ + (to_ - from_) * ratio);
}

}  // namespace torvane
