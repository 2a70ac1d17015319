#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "engine/AssetLoading.hpp"
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/AssetLoading.hpp"
#include "engine/services/BlockRunner.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/Liveness.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

// Runs the queued code blocks of a generated program in time slices, so that building a large
// scene keeps the player responsive and moves the loading bar instead of freezing it.
//
// The program's `codeBlocks` maps a level name to an array of blocks [class, parent] and counts
// pushes in `length`; a block runs as class.init(parent). A running init may push more blocks
// (nested objects): they are taken before the blocks already waiting, so a parent's children
// run right after it.
class CodeRunner final : public BlockRunner {
public:
    static constexpr double maxStepTime = 30;         // ms of work per slice before a new block
    static constexpr double sliceInterval = 1;        // ms between slices
    static constexpr double loadingMaxPercent = 0.9;  // the bar's value when a run ends

    using Completion = std::function<void()>;

    // What the runner needs of the loading screen.
    // The asset loading drives the same bar before the blocks run.
    class LoadingScreen : public AssetLoading::LoadingBar {
    public:
        virtual void Show(double backgroundAlpha, double percent) = 0;
        virtual void Hide() = 0;
    };

    // Receives "Error while running: " + message for errors outside the blocks; when unset the
    // error is raised from the slice and reaches the loop's uncaught-error handler.
    static std::function<void(const std::string&)> onError;

    explicit CodeRunner(app::EventLoop& loop, LoadingScreen* loading = nullptr);
    ~CodeRunner() override;
    CodeRunner(const CodeRunner&) = delete;
    CodeRunner& operator=(const CodeRunner&) = delete;

    // Takes a program's queue, block counts and spawn table. A run in progress ends without
    // calling its completions.
    void Load(js::Value code, js::Value blockNum, js::Value codeBlocksByGuid = js::Value::null());
    bool hasCode() const override;

    // Runs the blocks of the scene and of `level`, then calls `onComplete`. Called while a run
    // is in progress (a `setlevel` during start-up), it adds its level to that run; the
    // completions are then called in the order of the calls.
    void Run(Completion onComplete, std::optional<std::string> level = std::nullopt, bool showLoading = true);
    // Idle: calls `onStopComplete` at once. Running: the block in progress finishes, no further
    // block starts, and the stop completions are called in place of the run's completions.
    void Stop(Completion onStopComplete = {});
    bool isRunning() const override { return running_; }

    // The engine's names for Stop and Run.
    void stop(std::function<void()> completion) override { Stop(std::move(completion)); }
    void runLevel(const std::string& level, bool showLoading, std::function<void()> completion) override
    {
        Run(std::move(completion), level, showLoading);
    }
    bool runProgram(const js::Value& codeBlocks, const js::Value& blockNum, const js::Value& codeBlocksByGuid,
                    std::optional<std::string> level, std::function<void()> completion) override
    {
        Load(codeBlocks, blockNum, codeBlocksByGuid);
        Run(std::move(completion), std::move(level), false);
        return true;
    }
    AssetLoading::LoadingBar* loadingBar() const override { return loading_; }

    LoadingScreen* loading() const { return loading_; }
    // The spawn entry {parent, classObj} registered under `guid`, else null.
    js::Value getCodeBlocksByGuid(const std::string& guid) const;

    // Blocks taken in the current run and the number expected (for the loading bar).
    int curBlock() const { return curBlock_; }
    int totalBlocks() const { return totalBlocks_; }

private:
    void slice();
    void takeNewBlocks();
    void runBlock(const js::Value& block);
    bool runsLevel(const js::Value& classLevel) const;
    int blockCount(const std::string& level) const;
    void finish();
    void fail(const std::string& message);
    void stopInterval();
    static void report(const std::vector<std::string>& errors);

    app::EventLoop& loop_;
    LoadingScreen* loading_;

    js::Value code_;
    js::Value blockNum_;
    js::Value codeBlocksByGuid_;
    std::deque<js::Value> queue_;

    bool running_ = false;
    bool stopRequest_ = false;
    bool showLoading_ = false;
    // The levels of the run besides the scene, in the order their Run calls came; `allLevels_`
    // when some call named no level (or "scene"), which lets every taken block run.
    std::vector<std::string> levels_;
    bool allLevels_ = false;
    int curBlock_ = 0;
    int totalBlocks_ = 0;
    double loadingStartPos_ = 0;
    double loadingFactor_ = 0;
    std::vector<Completion> onComplete_;
    std::vector<Completion> onStopComplete_;
    app::TimerId interval_ = 0;
    // Renewed at every Load and Run start, so a slice whose block reloaded or restarted the
    // runner leaves without touching the new state.
    app::Liveness run_;
};

}  // namespace torvane
