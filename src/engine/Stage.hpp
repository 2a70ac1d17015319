#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/EventObject.hpp"
#include "platform/app/Clock.hpp"

namespace torvane {

// What the engine needs of the application stage: its clock, frame rate, one-shot timers and
// named stage events. The shell implements it on the event loop; tests on a manual clock.
class Stage {
public:
    using TimerId = std::uint64_t;     // 0 is never a live timer
    using ListenerId = std::uint64_t;  // 0 is never a live listener

    virtual ~Stage() = default;

    virtual const app::Clock& clock() const = 0;

    virtual double frameRate() const = 0;
    virtual void setFrameRate(double fps) = 0;

    virtual TimerId setTimeout(double delayMs, std::function<void()> fn) = 0;
    virtual void cancelTimeout(TimerId id) = 0;  // unknown or fired ids are ignored

    // Stage events by name ("enterFrame" fires once per frame after the engine's own frame).
    // A listener removed while it runs is kept until it has returned.
    virtual ListenerId addListener(const std::string& type, std::function<void()> fn) = 0;
    virtual void removeListener(ListenerId id) = 0;
    // A listener that calls `target->event(nullptr)`, keeping `target` while attached.
    virtual ListenerId addEventListener(const std::string& type, EventObjectPtr target)
    {
        return addListener(type, [target = std::move(target)] { target->event(nullptr); });
    }

    // `work` away from the frame loop, then `done` on it as a task (decoding, parsing). `work`
    // may touch only what it was given. Stages without workers run both at once, in turn.
    virtual void runInBackground(std::function<void()> work, std::function<void()> done)
    {
        work();
        done();
    }

    virtual void setMouseLock(bool /*locked*/) {}
    virtual double pointerX() const { return 0.0; }
    virtual double pointerY() const { return 0.0; }
};

}  // namespace torvane
