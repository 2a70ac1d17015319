#pragma once

namespace torvane::app {

// Milliseconds since the clock started. Everything time-dependent reads one of these, so tests
// run on a ManualClock and never sleep.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
};

// The real monotonic clock, counting from its construction (SteadyClock.hpp).
class SteadyClock;

// A clock that moves only when told to (ManualClock.hpp).
class ManualClock;

}  // namespace torvane::app
