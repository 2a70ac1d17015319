#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/app/Clock.hpp"
#include "platform/app/FramePacer.hpp"
#include "platform/app/Workers.hpp"

namespace torvane::app {

enum class Repeating { No, Yes };
using TimerId = std::uint64_t;     // 0 is never a live timer
using ListenerId = std::uint64_t;  // 0 is never a live listener

// The one loop of the player, on one thread: input from the stage, timers, posted tasks and
// frames paced at the stage frame rate. Every callback runs under one top-level catch, so a
// throwing timer or listener reaches the uncaught-error handler and the loop goes on.
class EventLoop {
public:
    using Callback = std::function<void()>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    // Delivers pending input and may block for at most `maxWaitMs`; the stage installs one that
    // reads SDL events. Without one, run() simply sleeps.
    using EventPump = std::function<void(double maxWaitMs)>;

    explicit EventLoop(Clock& clock);
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    Clock& clock() { return clock_; }
    double nowMs() const { return clock_.nowMs(); }

    // A repeating timer fires every `delayMs` (at least 1 ms), keeping its cadence; a negative
    // delay counts as 0. Timers due at the same instant fire in the order they were set.
    TimerId setTimer(double delayMs, Repeating repeating, Callback fn);
    // Unknown or finished ids are ignored. A timer cancelled from any callback, its own
    // included, never fires afterwards.
    void cancelTimer(TimerId id);
    bool timerActive(TimerId id) const;
    std::optional<double> nextTimerDueMs() const;

    // Runs on the next turn of the loop, after the tasks posted before it. Safe from any thread.
    void post(Callback fn);

    // `work` on a worker thread, then `done` on this loop as a posted task. `work` may touch
    // only what it was given. Without workers both run at once, in turn, in the caller.
    void runInBackground(Callback work, Callback done);
    // The workers must outlive every job given to them and stop before the loop goes.
    void setWorkers(Workers* workers) { workers_ = workers; }

    // Listeners added during a frame are first called on the next one; one removed during a
    // frame is not called after its removal.
    ListenerId addFrameListener(Callback fn);
    // The same for `call(target)`, kept in the list itself with what keeps `target` alive:
    // thousands of them cost a frame little more than the calls.
    // `warm`, when given, is called a few listeners ahead of `call` to fetch what it will read.
    ListenerId addFrameListener(void (*call)(void* target), void* target, std::shared_ptr<void> keep,
                                void (*warm)(void* target) = nullptr);
    void removeFrameListener(ListenerId id);

    void setUncaughtErrorHandler(ErrorHandler fn);
    // Runs `fn` under the top-level catch: what escapes goes to the uncaught-error handler.
    void runGuarded(const Callback& fn);
    void reportUncaught(std::exception_ptr error);

    // One turn without frames: the tasks posted before the turn, then the timers due at the
    // turn's instant in due order. Timers set during the turn fire in it only if already due.
    void runDue();
    // ManualClock only (std::logic_error otherwise): moves time by `ms`, stopping at every
    // timer's due instant on the way so each one sees the clock at its own due time.
    void advance(double ms);
    // Calls the frame listeners once.
    void dispatchFrame();

    void setFrameRate(int frameRate) { pacer_.setFrameRate(frameRate); }
    // While paused, run() shows no frames (timers, posted tasks and events go on) and waits for
    // events instead of frame times; frames resume at once when the pause ends.
    void setFramesPaused(bool paused);
    bool framesPaused() const { return framesPaused_; }
    // Frames run() has shown.
    std::uint64_t framesShown() const { return framesShown_; }
    int frameRate() const { return pacer_.frameRate(); }

    void setEventPump(EventPump pump) { pump_ = std::move(pump); }
    // Events, due timers and paced frames until quit(); returns quit's status.
    int run();
    // ManualClock only (std::logic_error otherwise): as run(), but each turn moves the clock on
    // by exactly one frame's time and shows a frame, so the frames and the time a game sees
    // stay in step however slowly the frames are drawn. `real` only holds it back: the clock
    // never runs ahead of real time, so work on other threads gets its time as in run().
    int runStepped(const Clock& real);
    void quit(int status = 0);
    bool quitRequested() const { return quit_; }

private:
    struct Timer {
        std::pair<double, std::uint64_t> key;  // due instant, then order of scheduling
        double intervalMs = 0;
        Repeating repeating = Repeating::No;
        std::shared_ptr<Callback> fn;
    };
    struct FrameListener {
        ListenerId id = 0;
        std::unique_ptr<Callback> fn;  // null once removed, and for a direct call
        void (*call)(void*) = nullptr;
        void (*warm)(void*) = nullptr;
        void* target = nullptr;
        std::shared_ptr<void> keep;
        bool live = true;
    };

    void schedule(TimerId id, Timer& timer, double dueMs);
    void runPosted();
    void fireTimer(TimerId id, double turnMs);
    double waitBudget(double nowMs) const;

    Clock& clock_;
    FramePacer pacer_;
    EventPump pump_;
    ErrorHandler errorHandler_;

    std::uint64_t nextSequence_ = 1;
    TimerId nextTimerId_ = 1;
    std::map<std::pair<double, std::uint64_t>, TimerId> queue_;
    std::unordered_map<TimerId, Timer> timers_;

    mutable std::mutex postedMutex_;
    std::deque<Callback> posted_;

    ListenerId nextListenerId_ = 1;
    // In the order they were added; a removed one is marked dead and swept out after the frame,
    // so a frame calls each listener once in one pass, whatever is added or removed meanwhile.
    std::vector<FrameListener> frameListeners_;
    std::unordered_map<ListenerId, std::size_t> frameListenerAt_;
    std::size_t deadListeners_ = 0;
    int dispatching_ = 0;
    // What listeners removed during the frame held, freed when it ends.
    std::vector<std::unique_ptr<Callback>> retiredListeners_;
    std::vector<std::shared_ptr<void>> retiredTargets_;
    void sweepFrameListeners();

    bool quit_ = false;
    int quitStatus_ = 0;
    bool framesPaused_ = false;
    std::uint64_t framesShown_ = 0;
    Workers* workers_ = nullptr;
};

}  // namespace torvane::app
