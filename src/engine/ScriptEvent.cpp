#include "engine/ScriptEvent.hpp"

#include "platform/js/ObjectRef.hpp"

namespace torvane {

ScriptEvent::ScriptEvent(js::Value object)
    : object_(std::move(object)), function_(object_.get("event")), callable_(function_.isFunction())
{}

void ScriptEvent::event(const js::Value* params)
{
    if (!callable_) {
        return;
    }
    function_.callDroppingResult(object_,
                                 params ? std::span<const js::Value>(params, 1) : std::span<const js::Value>());
}

const void* ScriptEvent::identityOf(const js::Value& function)
{
    return function.isObject() && function.ref() ? function.ref()->object() : nullptr;
}

const void* ScriptEvent::identity() const
{
    const void* id = identityOf(function_);
    return id ? id : this;
}

const void* ScriptEvent::receiverIdentity() const
{
    const void* id = identityOf(object_);
    return id ? id : this;
}

}  // namespace torvane
