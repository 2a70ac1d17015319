/*
 * Runs script blocks in time slices on the event loop, so a long load leaves the loop free between
 * slices. Load installs a code object, Run starts a repeating timer, and each slice moves newly
 * pushed blocks into the queue and calls their init until its time is spent. A run ends through
 * finish when no blocks are left or a stop was asked for, or through fail when an error escapes
 * the slice. Both stop the timer and reset the state before they call completions, so a completion
 * may start the next run.
 */
#include "script/CodeRunner.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

constexpr const char* sceneLevel = "scene";

// No level at all counts as the scene, and a scene run takes blocks of every level.
bool isScene(const std::optional<std::string>& level) { return !level || *level == sceneLevel; }

// Calls every completion in order, so one that throws does not cost the others; the errors
// then go the runner's error road.
std::vector<std::string> callInOrder(std::vector<CodeRunner::Completion> calls)
{
    std::vector<std::string> errors;
    for (auto& call : calls) {
        if (!call) continue;
        try {
            call();
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
        }
    }
    return errors;
}

}  // namespace

// Shared by all runners; while it is empty, report throws instead.
std::function<void(const std::string&)> CodeRunner::onError;

CodeRunner::CodeRunner(app::EventLoop& loop, LoadingScreen* loading) : loop_(loop), loading_(loading) {}

CodeRunner::~CodeRunner() { stopInterval(); }

// Replaces the code and drops a run in progress without calling its completions, not even those
// waiting for a stop.
void CodeRunner::Load(js::Value code, js::Value blockNum, js::Value codeBlocksByGuid)
{
    stopInterval();
    // Expires the watch of a slice still on the stack, which then returns without touching the new
    // state.
    run_.renew();
    code_ = std::move(code);
    blockNum_ = std::move(blockNum);
    codeBlocksByGuid_ = std::move(codeBlocksByGuid);
    running_ = false;
    stopRequest_ = false;
    queue_.clear();
    onComplete_.clear();
    onStopComplete_.clear();
}

bool CodeRunner::hasCode() const { return code_.isObject(); }

int CodeRunner::blockCount(const std::string& level) const
{
    const double n = blockNum_.get(level).toNumber();
    if (!(n > 0)) return 0;  // absent, NaN or negative
    // Capped before the cast, since converting a double beyond the range of int is undefined.
    return static_cast<int>(std::min(n, 1e9));
}

void CodeRunner::Run(Completion onComplete, std::optional<std::string> level, bool showLoading)
{
    if (running_) {
        // Joins the run in progress: its level's blocks are taken from the same code object and
        // its completion follows the ones already waiting.
        if (onComplete) onComplete_.push_back(std::move(onComplete));
        if (isScene(level)) {
            allLevels_ = true;
        } else if (std::find(levels_.begin(), levels_.end(), *level) == levels_.end()) {
            levels_.push_back(*level);
            totalBlocks_ += blockCount(*level);
        }
        if (showLoading && !showLoading_) {
            showLoading_ = true;
            if (loading_) loading_->Show(1, loading_->percent());
        }
        return;
    }

    run_.renew();
    running_ = true;
    stopRequest_ = false;
    onComplete_.clear();
    onStopComplete_.clear();
    if (onComplete) onComplete_.push_back(std::move(onComplete));
    levels_.clear();
    allLevels_ = isScene(level);
    if (!allLevels_) levels_.push_back(*level);
    showLoading_ = showLoading;
    // The scene's blocks are taken in every run, so they count here too: 30 of the scene and 10 of
    // the asked level make 40.
    totalBlocks_ = blockCount(sceneLevel) + (allLevels_ ? 0 : blockCount(*level));

    if (!hasCode()) {
        if (loading_) loading_->setPercent(loadingMaxPercent);
        // Cleared, and the list moved out, before the completions run, because one of them may
        // call Run again.
        running_ = false;
        report(callInOrder(std::exchange(onComplete_, {})));
        return;
    }

    curBlock_ = 0;
    queue_.clear();
    if (loading_) {
        if (showLoading_) loading_->Show(1, 0);
        // Read after Show, which may change the percent; the blocks then fill what is left up to
        // loadingMaxPercent.
        loadingStartPos_ = loading_->percent();
        loadingFactor_ = std::max(0.0, loadingMaxPercent - loadingStartPos_);
    }
    spdlog::debug("running code");
    interval_ = loop_.setTimer(sliceInterval, app::Repeating::Yes, [this] { slice(); });
}

void CodeRunner::Stop(Completion onStopComplete)
{
    if (!running_) {
        if (onStopComplete) onStopComplete();
        return;
    }
    // Only marks the request: the run ends at the next check in slice, and its ordinary
    // completions are then dropped uncalled.
    stopRequest_ = true;
    if (onStopComplete) onStopComplete_.push_back(std::move(onStopComplete));
}

js::Value CodeRunner::getCodeBlocksByGuid(const std::string& guid) const
{
    if (!codeBlocksByGuid_.isObject()) return js::Value::null();
    // Own entries only: a guid from the network must not reach Object.prototype's members.
    js::Heap* heap = codeBlocksByGuid_.heap();
    // Taken from the prototype, so an entry that is itself named hasOwnProperty cannot stand in
    // for it.
    const js::Value hasOwn = heap->global().get("Object").get("prototype").get("hasOwnProperty");
    const js::Value key[] = {js::Value(guid)};
    if (!hasOwn.callWith(codeBlocksByGuid_, key).toBoolean()) return js::Value::null();
    const js::Value entry = codeBlocksByGuid_.get(guid);
    return entry.isObject() ? entry : js::Value::null();
}

void CodeRunner::slice()
{
    const app::Liveness::Watch run = run_.watch();
    const double start = loop_.nowMs();
    bool ended = false;
    try {
        // The time is checked between blocks only, so one long block can overrun the slice.
        while (running_ && loop_.nowMs() - start < maxStepTime) {
            // A stop that came between slices starts no block at all.
            if (stopRequest_) {
                ended = true;
                break;
            }
            takeNewBlocks();
            if (!queue_.empty()) {
                const js::Value block = std::move(queue_.front());
                queue_.pop_front();
                runBlock(block);
                if (run.expired()) return;  // the block reloaded the runner
            }
            // The block just run may have pushed more; a positive length keeps the run going so
            // that the next pass takes them.
            const double pushed = code_.get("length").toNumber();
            if (stopRequest_ || (queue_.empty() && !(pushed > 0))) {
                ended = true;
                break;
            }
        }
    } catch (const std::exception& error) {
        fail(error.what());
        return;
    }
    if (ended) finish();
}

void CodeRunner::takeNewBlocks()
{
    // Each list goes in front of the queue, keeping its order: blocks a running init pushed run
    // before the ones already waiting, and the levels' blocks before the scene's.
    auto take = [this](const std::string& key) {
        const js::Value list = code_.get(key);
        if (!list.isArray()) return;
        const std::uint32_t n = list.length();
        if (n == 0) return;
        std::vector<js::Value> blocks;
        blocks.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) blocks.push_back(list.get(i));
        // Emptied in place, so a script that holds this array keeps pushing into the one read next
        // time.
        list.set("length", js::Value(0));
        queue_.insert(queue_.begin(), blocks.begin(), blocks.end());
    };
    take(sceneLevel);
    // Walked backwards because each list goes to the front: for levels A and B the scene goes in
    // first, then B, then A, which runs as A, B, scene.
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) take(*level);
    code_.set("length", js::Value(0));
}

bool CodeRunner::runsLevel(const js::Value& classLevel) const
{
    if (allLevels_ || classLevel.isNullish()) return true;
    const std::string level = classLevel.toString();
    return level == sceneLevel || std::find(levels_.begin(), levels_.end(), level) != levels_.end();
}

void CodeRunner::runBlock(const js::Value& block)
{
    ++curBlock_;
    if (loading_ && totalBlocks_ > 0) {
        // Blocks pushed during the run can carry the count past the total, hence the cap. From a
        // start of 20 with a factor of 60, block 5 of 10 sets 20 + 0.5 * 60 = 50.
        const double taken = std::min(1.0, static_cast<double>(curBlock_) / totalBlocks_);
        loading_->setPercent(loadingStartPos_ + taken * loadingFactor_);
    }
    try {
        const js::Value classObj = block.get(0u);
        const js::Value parent = block.get(1u);
        spdlog::debug("{}", classObj.get("id").toString());
        // A block of another level is dropped here, though it has already counted towards the
        // progress.
        if (runsLevel(classObj.get("level"))) {
            const js::Value args[] = {parent};
            classObj.callMethod("init", args);
        }
    } catch (const std::exception& error) {
        // A block whose object cannot be made costs only itself.
        spdlog::debug("Error while running a code block: {}", error.what());
    }
}

void CodeRunner::finish()
{
    stopInterval();
    running_ = false;
    // Chosen while stopRequest_ still holds: a stopped run calls only its stop completions, a
    // completed one only the ordinary ones.
    std::vector<Completion> calls = stopRequest_ ? std::exchange(onStopComplete_, {}) : std::exchange(onComplete_, {});
    onComplete_.clear();
    onStopComplete_.clear();
    stopRequest_ = false;
    queue_.clear();

    // The bar is finished before the completions run: one of them may start the next run,
    // whose loading screen must stay as that run set it.
    std::vector<std::string> errors;
    if (loading_) {
        try {
            loading_->setPercent(loadingMaxPercent);
            if (showLoading_) loading_->Hide();
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
        }
    }
    for (std::string& e : callInOrder(std::move(calls))) errors.push_back(std::move(e));
    report(errors);
}

void CodeRunner::fail(const std::string& message)
{
    stopInterval();
    running_ = false;
    stopRequest_ = false;
    queue_.clear();
    // A failed run does not count as complete, so these are dropped uncalled.
    onComplete_.clear();
    std::vector<Completion> stopCalls = std::exchange(onStopComplete_, {});
    std::vector<std::string> errors{message};
    if (loading_ && showLoading_) {
        try {
            loading_->Hide();
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
        }
    }
    // Whoever waits for the runner to stop (Stop, Restart, Clean) still hears that it did.
    for (std::string& e : callInOrder(std::move(stopCalls))) errors.push_back(std::move(e));
    report(errors);
}

void CodeRunner::report(const std::vector<std::string>& errors)
{
    if (errors.empty()) return;
    if (onError) {
        for (const std::string& e : errors) onError("Error while running: " + e);
        return;
    }
    // Without a handler the caller gets the first error only.
    throw std::runtime_error("Error while running: " + errors.front());
}

void CodeRunner::stopInterval()
{
    if (interval_ != 0) loop_.cancelTimer(interval_);
    // Zero means no timer, so this may be called when none is set.
    interval_ = 0;
}

}  // namespace torvane
