#pragma once

#include "platform/app/Clock.hpp"

namespace torvane {

// Static frame timer: `fps` over windows of at least 1000 ms, `elapsed` seconds between the
// last two updates. Reads the clock it is given, so tests drive it with a manual clock.
class FPSCounter {
public:
    static void useClock(const app::Clock* clock);
    static void Reset();
    static void Update();

    static double fps() { return fps_; }
    static double elapsed() { return elapsed_; }

private:
    static double now();

    static inline const app::Clock* clock_ = nullptr;
    static inline double windowStart_ = 0.0;
    static inline double previousCall_ = 0.0;
    static inline int ticks_ = 0;
    static inline double fps_ = 0.0;
    static inline double elapsed_ = 0.0;
};

}  // namespace torvane
