/*
 * Records what scripts want called and passes it on to the stage or calls it by name. A listener
 * is entered in the list first and attached either at once or later in bulk; an `attached` of 0
 * means the stage does not know it. A time-out stays listed until its event has returned or it is
 * cancelled, and its timer callback treats a missing entry as cancelled. Timer callbacks refer
 * back to this object, which is why destruction cancels them.
 */
#include "engine/ScriptEvents.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace torvane {

ScriptEvents::~ScriptEvents()
{
    clearListeners();
    cancelTimeOuts();
}

void ScriptEvents::AddEventListener(const std::string& eventType, const EventObjectPtr& eventClass, bool attachNow)
{
    if (!eventClass) {
        return;
    }
    const void* key = eventClass->identity();
    // The event type is no part of the key: the same callable registered for a second type is
    // ignored.
    if (eventList_.contains(key)) {
        return;
    }
    EventType& entry = eventList_[key] = EventType{eventType, eventClass, 0};
    if (attachNow) {
        attach(entry);
    }
}

void ScriptEvents::attach(EventType& entry)
{
    if (entry.attached != 0) {
        return;
    }
    // The stage keeps a listener that is removed while it runs until it returns, so the
    // listener may hold its target itself: no lock to take on every frame.
    entry.attached = stage_.addEventListener(entry.type, entry.func);
}

void ScriptEvents::RemoveEventListener(const void* identity)
{
    auto it = eventList_.find(identity);
    if (it == eventList_.end()) {
        return;
    }
    if (it->second.attached != 0) {
        stage_.removeListener(it->second.attached);
    }
    eventList_.erase(it);
}

void ScriptEvents::attachAll()
{
    for (auto& entry : eventList_) {
        attach(entry.second);
    }
}

void ScriptEvents::detachAll()
{
    for (auto& entry : eventList_) {
        if (entry.second.attached != 0) {
            stage_.removeListener(entry.second.attached);
            // Back to 0, or attachAll() would skip the entry later.
            entry.second.attached = 0;
        }
    }
}

void ScriptEvents::clearListeners()
{
    detachAll();
    eventList_.clear();
}

std::size_t ScriptEvents::attachedCount() const
{
    return std::count_if(eventList_.begin(), eventList_.end(),
                         [](const auto& entry) { return entry.second.attached != 0; });
}

void ScriptEvents::SetTimeOut(const EventObjectPtr& funcClass, double seconds)
{
    if (!funcClass) {
        return;
    }
    const double ms = std::isfinite(seconds) && seconds > 0.0 ? seconds * 1000.0 : 0.0;
    // The callback looks itself up by an id known only after setTimeout() returns, so the two
    // share this cell.
    auto id = std::make_shared<Stage::TimerId>(0);
    *id = stage_.setTimeout(ms, [this, id] {
        auto it = timeOutList_.find(*id);
        if (it == timeOutList_.end()) {
            return;
        }
        // This copy keeps the target alive if its own `event` cancels all time-outs and so empties
        // the list.
        EventObjectPtr target = it->second;
        try {
            target->event(nullptr);
        } catch (const std::exception& error) {
            onTimeOutError_(error);
        }
        // Erased by id because the call may have invalidated `it`. Until this point the running
        // time-out still counts as pending.
        timeOutList_.erase(*id);
    });
    timeOutList_[*id] = funcClass;
}

void ScriptEvents::cancelTimeOuts()
{
    auto pending = std::move(timeOutList_);
    timeOutList_.clear();
    for (const auto& entry : pending) {
        // Caught one by one, so a failing cancel does not keep the rest from being cancelled.
        try {
            stage_.cancelTimeout(entry.first);
        } catch (const std::exception& error) {
            spdlog::debug("timeout cancel: {}", error.what());
        }
    }
}

bool ScriptEvents::EverySeconds(double seconds, int counterId)
{
    const double now = stage_.clock().nowMs();
    auto it = timerHash_.find(counterId);
    if (it == timerHash_.end()) {
        // The first call for a counter opens the gate at once and starts its measuring.
        timerHash_.emplace(counterId, now);
        return true;
    }
    // The time must be exceeded, not just reached: with 2 seconds and a last opening at 1000 ms,
    // 3000 is refused and 3001 passes. Measuring restarts from the present call, so a long gap
    // opens the gate once, not several times.
    if (now - it->second > seconds * 1000.0) {
        it->second = now;
        return true;
    }
    return false;
}

void ScriptEvents::AddFunc(const std::string& name, const EventObjectPtr& receiver)
{
    if (!receiver) {
        return;
    }
    auto& receivers = funcList_[name];
    const bool known = std::any_of(receivers.begin(), receivers.end(), [&](const EventObjectPtr& r) {
        // Comparing receivers rather than functions lets two script objects with a common `event`
        // function both register.
        return r->receiverIdentity() == receiver->receiverIdentity();
    });
    if (!known) {
        receivers.push_back(receiver);
    }
}

void ScriptEvents::CallFunc(const std::string& name, const js::Value* params)
{
    auto it = funcList_.find(name);
    if (it == funcList_.end()) {
        return;
    }
    // A receiver may register or clean while we call, so call a snapshot.
    const std::vector<EventObjectPtr> receivers = it->second;
    for (const auto& receiver : receivers) {
        receiver->event(params);
    }
}

}  // namespace torvane
