/*
 * Runs timers, posted tasks and frame listeners in turns on one thread. A turn of `run` waits no
 * longer than `waitBudget` allows, runs posted tasks and due timers through `runDue`, then shows a
 * frame if the pacer says one is due; `runStepped` instead moves a manual clock one frame per
 * turn. `timers_` holds the timers by id and `queue_` orders them by due time, so the two must be
 * changed together. Only the posted tasks are behind a mutex; timers and listeners belong to the
 * loop's thread.
 */
#include "platform/app/EventLoop.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <spdlog/spdlog.h>

#include "platform/app/ManualClock.hpp"

namespace torvane::app {

namespace {
// A repeating timer of interval 0 would fire forever within one turn.
constexpr double kMinRepeatMs = 1.0;
}  // namespace

EventLoop::EventLoop(Clock& clock) : clock_(clock) {}

TimerId EventLoop::setTimer(double delayMs, Repeating repeating, Callback fn)
{
    if (!(delayMs > 0)) delayMs = 0;  // also NaN
    const TimerId id = nextTimerId_++;
    Timer timer;
    timer.repeating = repeating;
    timer.intervalMs = repeating == Repeating::Yes ? std::max(delayMs, kMinRepeatMs) : delayMs;
    timer.fn = std::make_shared<Callback>(std::move(fn));
    auto [it, inserted] = timers_.emplace(id, std::move(timer));
    // A repeating timer first fires one whole interval from now, so with delay 0 it is due in 1
    // ms, while a one-shot with delay 0 is due at once.
    schedule(id, it->second, nowMs() + (repeating == Repeating::Yes ? it->second.intervalMs : delayMs));
    return id;
}

// The sequence number keeps keys unique and orders timers due at the same instant. The timer
// stores its key so that its queue entry can be found again; a timer that still has an entry must
// not be scheduled a second time, or the old entry would be left behind.
void EventLoop::schedule(TimerId id, Timer& timer, double dueMs)
{
    timer.key = {dueMs, nextSequence_++};
    queue_.emplace(timer.key, id);
}

void EventLoop::cancelTimer(TimerId id)
{
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // A repeating timer cancelled from its own callback has no queue entry at that moment, so this
    // erases nothing; removing it from `timers_` is what stops `fireTimer` from scheduling it
    // again.
    queue_.erase(it->second.key);
    timers_.erase(it);
}

bool EventLoop::timerActive(TimerId id) const { return timers_.count(id) != 0; }

std::optional<double> EventLoop::nextTimerDueMs() const
{
    if (queue_.empty()) return std::nullopt;
    return queue_.begin()->first.first;
}

void EventLoop::post(Callback fn)
{
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

void EventLoop::runInBackground(Callback work, Callback done)
{
    if (!workers_) {
        // Each call is guarded on its own, so `done` runs even when `work` throws.
        runGuarded(work);
        runGuarded(done);
        return;
    }
    // `done` is moved out when the job runs, so a job may run only once.
    workers_->submit([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        post(std::move(done));
    });
}

ListenerId EventLoop::addFrameListener(Callback fn)
{
    const ListenerId id = nextListenerId_++;
    // The current size is the slot the new listener is about to take. Slots stay fixed until a
    // sweep, which rewrites this index.
    frameListenerAt_.emplace(id, frameListeners_.size());
    FrameListener listener;
    listener.id = id;
    listener.fn = std::make_unique<Callback>(std::move(fn));
    frameListeners_.push_back(std::move(listener));
    return id;
}

ListenerId EventLoop::addFrameListener(void (*call)(void* target), void* target, std::shared_ptr<void> keep,
                                       void (*warm)(void* target))
{
    const ListenerId id = nextListenerId_++;
    frameListenerAt_.emplace(id, frameListeners_.size());
    FrameListener listener;
    listener.id = id;
    listener.call = call;
    listener.warm = warm;
    listener.target = target;
    listener.keep = std::move(keep);
    frameListeners_.push_back(std::move(listener));
    return id;
}

void EventLoop::removeFrameListener(ListenerId id)
{
    const auto it = frameListenerAt_.find(id);
    if (it == frameListenerAt_.end()) return;
    FrameListener& listener = frameListeners_[it->second];
    listener.live = false;
    // One removed while it runs (by itself or by another) lives until the frame is over.
    if (dispatching_ > 0) {
        // What the listener held is parked rather than freed, since it may be the very callable or
        // target now running.
        retiredListeners_.push_back(std::move(listener.fn));
        retiredTargets_.push_back(std::move(listener.keep));
    }
    // Emptying the slot makes the running frame skip it if its turn has not come yet.
    listener.fn.reset();
    listener.call = nullptr;
    listener.warm = nullptr;
    listener.target = nullptr;
    listener.keep.reset();
    frameListenerAt_.erase(it);
    ++deadListeners_;
    // Sweeping waits until more than half the slots are dead, so removing many listeners does not
    // compact the list each time. With 10 slots the fifth removal leaves them and the sixth
    // sweeps.
    if (dispatching_ == 0 && deadListeners_ * 2 > frameListeners_.size()) sweepFrameListeners();
}

// Must not run during a frame, because `dispatchFrame` walks the list by index. The order of the
// survivors is kept, and removed ids have already left the index, so only live entries need new
// slots.
void EventLoop::sweepFrameListeners()
{
    std::erase_if(frameListeners_, [](const FrameListener& l) { return !l.live; });
    deadListeners_ = 0;
    for (std::size_t i = 0; i < frameListeners_.size(); ++i) frameListenerAt_[frameListeners_[i].id] = i;
}

void EventLoop::setUncaughtErrorHandler(ErrorHandler fn) { errorHandler_ = std::move(fn); }

void EventLoop::runGuarded(const Callback& fn)
{
    try {
        if (fn) fn();
    } catch (...) {
        reportUncaught(std::current_exception());
    }
}

void EventLoop::reportUncaught(std::exception_ptr error)
{
    // A handler that returns normally settles the error. If there is none, or it throws itself,
    // the original error is logged instead.
    if (errorHandler_) {
        try {
            errorHandler_(error);
            return;
        } catch (...) {
            spdlog::error("uncaught-error handler threw");
        }
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        spdlog::error("uncaught error: {}", e.what());
    } catch (...) {
        spdlog::error("uncaught error of unknown type");
    }
}

// The batch is swapped out under the lock and run without it, so a task may call `post` without
// deadlock. What it posts waits for the next batch, so tasks that keep posting cannot hold up the
// turn.
void EventLoop::runPosted()
{
    std::deque<Callback> batch;
    {
        std::lock_guard lock(postedMutex_);
        batch.swap(posted_);
    }
    for (auto& task : batch) runGuarded(task);
}

void EventLoop::fireTimer(TimerId id, double turnMs)
{
    auto it = timers_.find(id);
    Timer& timer = it->second;
    // The entry leaves the queue before the callback runs, so a nested `runDue` cannot fire the
    // same timer again.
    queue_.erase(timer.key);
    // Keep the callable alive even if the timer is cancelled from inside it.
    std::shared_ptr<Callback> fn = timer.fn;
    if (timer.repeating == Repeating::No) {
        // A one-shot is gone before its callback starts: inside it, `timerActive` is false and
        // cancelling its id does nothing.
        timers_.erase(it);
        runGuarded(*fn);
        return;
    }
    // Copied now because the callback may cancel the timer and leave `timer` dangling; for the
    // same reason the timer is looked up again afterwards.
    const double dueMs = timer.key.first;
    runGuarded(*fn);
    it = timers_.find(id);
    if (it == timers_.end()) return;  // cancelled by its own callback or another
    // Counting from the due time, not from now, keeps the cadence. With interval 50 and due time
    // 100, a turn at 110 schedules 150; a turn at 230 finds 150 already past and schedules 280.
    double next = dueMs + it->second.intervalMs;
    // After a stall the timer fires once and resumes from now, rather than in a burst.
    if (next <= turnMs) next = turnMs + it->second.intervalMs;
    schedule(id, it->second, next);
}

void EventLoop::runDue()
{
    // The instant is read once, so time spent in callbacks does not pull further timers into this
    // turn. A repeating timer is always rescheduled past it and so fires at most once here.
    const double turnMs = nowMs();
    runPosted();
    while (!queue_.empty() && queue_.begin()->first.first <= turnMs) {
        fireTimer(queue_.begin()->second, turnMs);
    }
}

void EventLoop::advance(double ms)
{
    auto* manual = dynamic_cast<ManualClock*>(&clock_);
    if (manual == nullptr) throw std::logic_error("EventLoop::advance needs a ManualClock");
    const double target = nowMs() + std::max(ms, 0.0);
    // Clears what is already due first, so the loop below never sets the clock back to an overdue
    // timer. From 0, with timers at 10 and 25, `advance(30)` stops the clock at 10, 25 and 30.
    runDue();
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        manual->setNow(queue_.begin()->first.first);
        runDue();
    }
    manual->setNow(target);
    runDue();
}

namespace {
constexpr std::size_t kTargetsAhead = 8;
}  // namespace

void EventLoop::dispatchFrame()
{
    // Listeners added during the frame lie past `count`; indices hold, as nothing is swept
    // while a frame runs.
    const std::size_t count = frameListeners_.size();
    // A depth count rather than a flag, because a listener may itself dispatch a frame; only the
    // outermost one frees retired listeners and sweeps.
    ++dispatching_;
    for (std::size_t i = 0; i < count; ++i) {
        // Thousands of targets lie apart in memory: while one runs, the target a few calls ahead
        // is fetched, and the one half as far ahead fetches what its call will read.
        if (i + kTargetsAhead < count) __builtin_prefetch(frameListeners_[i + kTargetsAhead].target);
        if (i + kTargetsAhead / 2 < count) {
            const FrameListener& next = frameListeners_[i + kTargetsAhead / 2];
            if (next.warm) next.warm(next.target);
        }
        // The callable stays where it is while the list grows; a removed one is retired, not freed.
        const FrameListener& listener = frameListeners_[i];
        // The call may add listeners and reallocate the list, so `listener` must not be read after
        // it returns.
        if (Callback* fn = listener.fn.get()) {
            runGuarded(*fn);
        } else if (listener.call) {
            try {
                listener.call(listener.target);
            } catch (...) {
                reportUncaught(std::current_exception());
            }
        }
    }
    if (--dispatching_ > 0) return;
    retiredListeners_.clear();
    retiredTargets_.clear();
    if (deadListeners_ * 2 > frameListeners_.size()) sweepFrameListeners();
}

namespace {
constexpr double kPausedWaitMs = 100.0;
constexpr double kSteppedSlackMs = 0.5;
}  // namespace

double EventLoop::waitBudget(double now) const
{
    {
        std::lock_guard lock(postedMutex_);
        if (!posted_.empty()) return 0.0;
    }
    // Paused frames leave the wait to timers and events, checked at least every 100 ms.
    double wait = framesPaused_ ? kPausedWaitMs : pacer_.msUntilDue(now);
    // The nearest timer shortens the wait: with a frame due in 12 ms and a timer in 3, the wait is
    // 3. An overdue timer makes it 0.
    if (auto due = nextTimerDueMs()) wait = std::min(wait, std::max(0.0, *due - now));
    return wait;
}

int EventLoop::run()
{
    // A quit requested before `run` is forgotten. During the loop it is checked after each stage,
    // so a quit from an event skips that turn's timers and frame.
    quit_ = false;
    while (!quit_) {
        const double wait = waitBudget(nowMs());
        if (pump_) {
            runGuarded([&] { pump_(wait); });
        } else if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
        }
        if (quit_) break;
        runDue();
        if (quit_) break;
        // Read again, since the tasks and timers may have taken long enough for a frame to fall
        // due.
        const double now = nowMs();
        if (!framesPaused_ && pacer_.due(now)) {
            pacer_.frameShown(now);
            ++framesShown_;
            dispatchFrame();
        }
    }
    return quitStatus_;
}

int EventLoop::runStepped(const Clock& real)
{
    if (dynamic_cast<ManualClock*>(&clock_) == nullptr)
        throw std::logic_error("EventLoop::runStepped needs a ManualClock");
    quit_ = false;
    // Lines up the two clocks, so that real time minus the offset equals the loop's time at the
    // start.
    const double offset = real.nowMs() - nowMs();
    while (!quit_) {
        // Read each turn, so a new frame rate applies from the next step.
        const double step = 1000.0 / pacer_.frameRate();
        // Events are taken every turn; the wait only keeps the clock behind real time (within
        // half a millisecond: a wait is no finer than that).
        double ahead = nowMs() + step - (real.nowMs() - offset);
        // At 50 frames a second a step is 20 ms. With the loop at 100 and real time at 105, it is
        // 15 ms ahead and waits; with real time at 140 it is 20 ms behind, so it takes events once
        // without waiting and goes on.
        do {
            if (pump_) {
                runGuarded([&] { pump_(std::max(ahead, 0.0)); });
            } else if (ahead > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ahead));
            }
            ahead = nowMs() + step - (real.nowMs() - offset);
        } while (!quit_ && ahead > kSteppedSlackMs);
        if (quit_) break;
        // The clock moves even while frames are paused, so timers inside the step still fire, each
        // at its own due time.
        advance(step);
        if (quit_) break;
        if (!framesPaused_) {
            pacer_.frameShown(nowMs());
            ++framesShown_;
            dispatchFrame();
        }
    }
    return quitStatus_;
}

void EventLoop::setFramesPaused(bool paused) { framesPaused_ = paused; }

// Only sets flags. The timers or listeners of the stage now running still finish before the loop
// checks them and returns.
void EventLoop::quit(int status)
{
    quit_ = true;
    quitStatus_ = status;
}

}  // namespace torvane::app
