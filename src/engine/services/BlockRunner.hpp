#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/AssetLoading.hpp"
#include "platform/js/Value.hpp"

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
    // Takes a generated program's queue, block counts and spawn table and runs the blocks of the
    // scene and of `level` without the loading screen, then calls `completion`. False, with
    // nothing run, from a runner that does not run generated programs.
    virtual bool runProgram(const js::Value& /*codeBlocks*/, const js::Value& /*blockNum*/,
                            const js::Value& /*codeBlocksByGuid*/, std::optional<std::string> /*level*/,
                            std::function<void()> /*completion*/)
    {
        return false;
    }
    // The loading screen's bar, which the asset loading moves first; null without one.
    virtual AssetLoading::LoadingBar* loadingBar() const { return nullptr; }
};

}  // namespace torvane
