/*
 * A monotonic clock whose zero is the moment it was constructed.
 */
#pragma once

#include <chrono>

#include "platform/app/Clock.hpp"

namespace torvane::app {

class SteadyClock final : public Clock {
public:
    SteadyClock();
    double nowMs() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace torvane::app
