#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/EventObject.hpp"
#include "engine/EventType.hpp"
#include "engine/Stage.hpp"

namespace torvane {

// The engine's script event registries: stage listeners (`eventList`), one-shot time-outs
// (`timeOutList`), rate gates (`timerHash`) and named functions (`funcList`).
class ScriptEvents {
public:
    // Receives what a time-out's `event` throws.
    using ErrorSink = std::function<void(const std::exception&)>;

    ScriptEvents(Stage& stage, ErrorSink onTimeOutError) : stage_(stage), onTimeOutError_(std::move(onTimeOutError)) {}
    ~ScriptEvents();
    ScriptEvents(const ScriptEvents&) = delete;
    ScriptEvents& operator=(const ScriptEvents&) = delete;

    // Registers once per `event` callable; attaches at once only when `attachNow`.
    void AddEventListener(const std::string& eventType, const EventObjectPtr& eventClass, bool attachNow);
    void RemoveEventListener(const void* identity);
    void attachAll();
    void detachAll();
    // Detaches and forgets every listener.
    void clearListeners();
    std::size_t listenerCount() const { return eventList_.size(); }
    std::size_t attachedCount() const;

    // A non-finite or negative time counts as 0.
    void SetTimeOut(const EventObjectPtr& funcClass, double seconds);
    void cancelTimeOuts();
    std::size_t pendingTimeOuts() const { return timeOutList_.size(); }

    bool EverySeconds(double seconds, int counterId);

    void AddFunc(const std::string& name, const EventObjectPtr& receiver);
    void CallFunc(const std::string& name, const js::Value* params = nullptr);
    void clearFuncs() { funcList_.clear(); }

private:
    void attach(EventType& entry);

    Stage& stage_;
    ErrorSink onTimeOutError_;
    std::map<const void*, EventType> eventList_;
    // Keyed by the timer itself, so two time-outs of one code class are both tracked.
    std::map<Stage::TimerId, EventObjectPtr> timeOutList_;
    std::map<std::string, std::vector<EventObjectPtr>> funcList_;
    std::map<int, double> timerHash_;
};

}  // namespace torvane
