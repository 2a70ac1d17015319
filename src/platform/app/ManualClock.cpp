/*
 * Moves the time forward; a zero, negative or NaN step changes nothing.
 */
#include "platform/app/ManualClock.hpp"

namespace torvane::app {

void ManualClock::advance(double ms)
{
    if (ms > 0) now_ += ms;
}

void ManualClock::setNow(double ms)
{
    if (ms > now_) now_ = ms;
}

}  // namespace torvane::app
