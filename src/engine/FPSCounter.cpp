/*
 * Counts updates and divides by the measured window length, so a window that closes late still
 * gives a true rate.
 */
#include "engine/FPSCounter.hpp"

namespace torvane {

void FPSCounter::useClock(const app::Clock* clock) { clock_ = clock; }

double FPSCounter::now() { return clock_ ? clock_->nowMs() : 0.0; }

void FPSCounter::Reset()
{
    windowStart_ = previousCall_ = now();
    ticks_ = 0;
    fps_ = 0.0;
    elapsed_ = 0.0;
}

void FPSCounter::Update()
{
    ++ticks_;
    const double t = now();
    elapsed_ = (t - previousCall_) / 1000.0;
    previousCall_ = t;
    const double window = t - windowStart_;
    if (window >= 1000.0) {
        // 61 ticks in 1016 ms give about 60.04.
        fps_ = ticks_ / window * 1000.0;
        ticks_ = 0;
        windowStart_ = t;
    }
}

}  // namespace torvane
