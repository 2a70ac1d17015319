/*
 * Connects the engine's stage to the event loop and, when there is one, the window. Frame
 * listeners go to the loop and their ids are noted with the type, which removal reads to tell
 * whether the loop must drop one too.
 */
#include "engine/LoopStage.hpp"

#include <cmath>

#include "platform/app/Stage.hpp"

namespace torvane {

void LoopStage::setFrameRate(double fps)
{
    // Rounds to a whole rate, so 59.94 becomes 60 for loop and window alike.
    const int rate = static_cast<int>(std::lround(fps));
    loop_.setFrameRate(rate);
    if (window_) {
        window_->setFrameRate(rate);
    }
}

Stage::TimerId LoopStage::setTimeout(double delayMs, std::function<void()> fn)
{
    return loop_.setTimer(delayMs, app::Repeating::No, std::move(fn));
}

Stage::ListenerId LoopStage::addListener(const std::string& type, std::function<void()> fn)
{
    if (type == "enterFrame") {
        const ListenerId id = loop_.addFrameListener(std::move(fn));
        types_[id] = type;
        return id;
    }
    // Counts up from 2^62, which keeps these ids apart from loop ids below that.
    const ListenerId id = nextOther_++;
    types_[id] = type;
    return id;
}

Stage::ListenerId LoopStage::addEventListener(const std::string& type, EventObjectPtr target)
{
    if (type != "enterFrame") {
        return Stage::addEventListener(type, std::move(target));
    }
    // Read before the call, since arguments have no fixed evaluation order and `target` may
    // already be moved from.
    EventObject* object = target.get();
    const ListenerId id = loop_.addFrameListener(
        [](void* called) { static_cast<EventObject*>(called)->event(nullptr); }, object, std::move(target),
        [](void* called) { static_cast<const EventObject*>(called)->warm(); });
    types_[id] = type;
    return id;
}

void LoopStage::removeListener(ListenerId id)
{
    auto it = types_.find(id);
    if (it == types_.end()) {
        return;
    }
    if (it->second == "enterFrame") {
        loop_.removeFrameListener(id);
    }
    types_.erase(it);
}

void LoopStage::setMouseLock(bool locked)
{
    if (window_) {
        window_->setMouseLock(locked);
    }
}

}  // namespace torvane
