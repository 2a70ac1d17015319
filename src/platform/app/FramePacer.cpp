/*
 * Decides when the next frame may be drawn: callers ask due() or msUntilDue(), then report to
 * frameShown(), which alone moves the due time.
 */
#include "platform/app/FramePacer.hpp"

#include <algorithm>

namespace torvane::app {

FramePacer::FramePacer(int frameRate) : rate_(kDefaultRate) { setFrameRate(frameRate); }

void FramePacer::setFrameRate(int frameRate) { rate_ = std::clamp(frameRate, kMinRate, kMaxRate); }

bool FramePacer::due(double nowMs) const { return !started_ || nowMs >= nextDueMs_; }

double FramePacer::msUntilDue(double nowMs) const
{
    if (!started_) return 0.0;
    return std::max(0.0, nextDueMs_ - nowMs);
}

void FramePacer::frameShown(double nowMs)
{
    if (!started_) {
        started_ = true;
        nextDueMs_ = nowMs + periodMs();
        return;
    }
    nextDueMs_ += periodMs();
    // At 50 frames a second with 100 due, a frame shown at 105 makes 120 due; one shown at 130
    // makes 150 due.
    if (nextDueMs_ <= nowMs) nextDueMs_ = nowMs + periodMs();
}

}  // namespace torvane::app
