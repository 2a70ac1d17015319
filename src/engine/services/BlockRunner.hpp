#pragma once

#include <functional>
#include <string>

namespace torvane {

// The time-sliced runner of the generated code blocks.
class BlockRunner {
public:
    virtual ~BlockRunner() = default;
    virtual bool isRunning() const = 0;
    virtual bool hasCode() const = 0;
    // Runs `completion` at once when no block runs, else after the running block finishes.
    virtual void stop(std::function<void()> completion) = 0;
    // Runs the level's blocks not run yet, with the shared ones, then calls `completion`.
    virtual void runLevel(const std::string& level, bool showLoading, std::function<void()> completion) = 0;
};

}  // namespace torvane
