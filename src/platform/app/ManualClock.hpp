#pragma once

#include "platform/app/Clock.hpp"

namespace torvane::app {

// Time for tests: starts at a given instant and only moves forward, when told to. On its own it
// fires nothing; EventLoop::advance moves it and fires the timers on the way.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double startMs = 0.0) : now_(startMs) {}
    double nowMs() const override { return now_; }

    // Negative steps and earlier instants are ignored: time never runs backwards.
    void advance(double ms);
    void setNow(double ms);

private:
    double now_;
};

}  // namespace torvane::app
