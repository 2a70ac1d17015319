#pragma once

#include "engine/EventObject.hpp"
#include "platform/js/ObjectRef.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

// A script event object: any object with a function member `event`. Its identity is that of
// the `event` function, so `RemoveEventListener(this.event)` finds what `AddEventListener`
// stored for the object.
class ScriptEvent final : public EventObject {
public:
    explicit ScriptEvent(js::Value object);

    void event(const js::Value* params) override;
    void warm() const override;
    const void* identity() const override;
    const void* receiverIdentity() const override;

    const js::Value& object() const { return object_; }
    // The identity of a bare function value.
    static const void* identityOf(const js::Value& function);

private:
    // The object and its `event` as heap pointers, which the two Values keep alive, so a call
    // each frame reaches nothing but the script engine; the link tells whether the heap is
    // still there. Null when either is not an object of a heap.
    const js::HeapLink* link_ = nullptr;
    void* self_ = nullptr;
    void* call_ = nullptr;
    js::Value object_;
    js::Value function_;
    bool callable_;  // what `event` held when the object was registered, which cannot change
};

}  // namespace torvane
