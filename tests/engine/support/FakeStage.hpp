/*
 * Runs timers and frame listeners with no real time passing. Code under test registers callbacks
 * through the Stage interface; the test then calls advance() or frame(), and the callbacks run
 * inside that call on the same thread. Timers are compared with the clock that advance() moves, so
 * a callback reads the time at which it was due.
 */
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "engine/Stage.hpp"

namespace torvane::testing {

class TestClock : public app::Clock {
public:
    double nowMs() const override { return now; }
    double now = 0.0;
};

// A stage on a manual clock: timers fire as time is advanced, frames are dispatched on demand.
class FakeStage : public Stage {
public:
    const app::Clock& clock() const override { return clock_; }
    double frameRate() const override { return frameRate_; }
    void setFrameRate(double fps) override { frameRate_ = fps; }

    TimerId setTimeout(double delayMs, std::function<void()> fn) override
    {
        // Timers and listeners draw from one counter that starts at 1, so no two share an id and 0
        // is never given out.
        const TimerId id = next_++;
        timers_[id] = Timer{clock_.now + delayMs, std::move(fn)};
        return id;
    }
    void cancelTimeout(TimerId id) override { timers_.erase(id); }

    ListenerId addListener(const std::string& type, std::function<void()> fn) override
    {
        const ListenerId id = next_++;
        listeners_.push_back(Listener{id, type, std::move(fn)});
        return id;
    }
    void removeListener(ListenerId id) override
    {
        std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
    }
    void setMouseLock(bool locked) override { mouseLocked = locked; }

    // Moves the clock, firing due timers in due order on the way.
    void advance(double ms)
    {
        const double target = clock_.now + ms;
        for (;;) {
            // Searched afresh on each pass, since a callback may add or cancel timers. A timer
            // that sets itself again every 10 ms fires three times in advance(35). With equal due
            // times the lower id goes first.
            auto due = std::min_element(timers_.begin(), timers_.end(),
                                        [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (due == timers_.end() || due->second.due > target) {
                break;
            }
            // A negative delay gives a due time in the past; the clock must not run backwards for
            // it.
            clock_.now = std::max(clock_.now, due->second.due);
            // Taken out and erased before the call, so the callback may change timers_ freely.
            auto fn = std::move(due->second.fn);
            timers_.erase(due);
            fn();
        }
        clock_.now = target;
    }

    // One stage frame: time moves by `ms`, then every "enterFrame" listener runs once.
    void frame(double ms)
    {
        advance(ms);
        // Ids are copied first: a listener added during the frame waits for the next one, and one
        // removed during it is skipped by the lookup below.
        std::vector<ListenerId> ids;
        for (const auto& l : listeners_) {
            if (l.type == "enterFrame") {
                ids.push_back(l.id);
            }
        }
        for (ListenerId id : ids) {
            auto it =
                std::find_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
            if (it != listeners_.end()) {
                // Run from a copy, because a listener that removes itself would destroy the
                // function while it is running.
                auto fn = it->fn;
                fn();
            }
        }
    }

    std::size_t listenerCount(const std::string& type) const
    {
        return std::count_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.type == type; });
    }
    std::size_t pendingTimers() const { return timers_.size(); }

    bool mouseLocked = false;

private:
    struct Timer {
        double due;
        std::function<void()> fn;
    };
    struct Listener {
        ListenerId id;
        std::string type;
        std::function<void()> fn;
    };

    TestClock clock_;
    double frameRate_ = 60.0;
    std::uint64_t next_ = 1;
    std::map<TimerId, Timer> timers_;
    std::vector<Listener> listeners_;
};

}  // namespace torvane::testing
