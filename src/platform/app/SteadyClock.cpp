/*
 * Measures milliseconds, with fractions, since its own construction, unaffected by changes to the
 * system time.
 */
#include "platform/app/SteadyClock.hpp"

namespace torvane::app {

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

double SteadyClock::nowMs() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace torvane::app
