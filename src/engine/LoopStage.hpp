#pragma once

#include <map>
#include <string>

#include "engine/Stage.hpp"
#include "platform/app/EventLoop.hpp"

namespace torvane::app {
class Stage;
}

namespace torvane {

// The engine's stage on the application's event loop and, when there is one, its window stage.
// "enterFrame" listeners are the loop's frame listeners, called in the order they were added.
class LoopStage final : public Stage {
public:
    explicit LoopStage(app::EventLoop& loop, app::Stage* window = nullptr) : loop_(loop), window_(window) {}

    const app::Clock& clock() const override { return loop_.clock(); }
    double frameRate() const override { return loop_.frameRate(); }
    void setFrameRate(double fps) override;

    TimerId setTimeout(double delayMs, std::function<void()> fn) override;
    void cancelTimeout(TimerId id) override { loop_.cancelTimer(id); }

    ListenerId addListener(const std::string& type, std::function<void()> fn) override;
    void removeListener(ListenerId id) override;
    // "enterFrame" event objects sit in the frame list itself, called with no std::function.
    ListenerId addEventListener(const std::string& type, EventObjectPtr target) override;

    void setMouseLock(bool locked) override;
    void runInBackground(std::function<void()> work, std::function<void()> done) override
    {
        loop_.runInBackground(std::move(work), std::move(done));
    }

private:
    app::EventLoop& loop_;
    app::Stage* window_;
    // Only "enterFrame" has a source; listeners of other events are kept but never called.
    std::map<ListenerId, std::string> types_;
    ListenerId nextOther_ = 1ull << 62;
};

}  // namespace torvane
