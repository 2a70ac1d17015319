/*
 * Calls the `event` function that a script object held at construction. If object and function
 * both sit on a heap, the call uses cached heap pointers; otherwise it goes through the values,
 * and an `event` that is not a function is silently ignored.
 */
#include "engine/ScriptEvent.hpp"

#include "platform/js/Heap.hpp"

namespace torvane {

ScriptEvent::ScriptEvent(js::Value object)
    : object_(std::move(object)), function_(object_.get("event")), callable_(function_.isFunction())
{
    if (callable_ && object_.isObject() && object_.ref() && function_.ref()) {
        link_ = function_.ref()->link();
        self_ = object_.ref()->object();
        call_ = function_.ref()->object();
    }
}

void ScriptEvent::event(const js::Value* params)
{
    // Null means a call without arguments; otherwise exactly one value is read.
    const auto args = params ? std::span<const js::Value>(params, 1) : std::span<const js::Value>();
    if (link_) {
        js::Heap* heap = link_->heap;
        // Without the heap the cached pointers lead nowhere, so the call ends as a script error
        // before using them.
        if (!heap) throw js::ScriptError("TypeError", "not a function");
        heap->callDroppingResult(call_, self_, args);
    } else if (callable_) {
        function_.callDroppingResult(object_, args);
    }
}

void ScriptEvent::warm() const
{
    __builtin_prefetch(self_);
    __builtin_prefetch(call_);
}

const void* ScriptEvent::identityOf(const js::Value& function)
{
    return function.isObject() && function.ref() ? function.ref()->object() : nullptr;
}

const void* ScriptEvent::identity() const
{
    const void* id = identityOf(function_);
    // Falling back to its own address keeps events without a heap function from all sharing the
    // null key.
    return id ? id : this;
}

const void* ScriptEvent::receiverIdentity() const
{
    const void* id = identityOf(object_);
    return id ? id : this;
}

}  // namespace torvane
