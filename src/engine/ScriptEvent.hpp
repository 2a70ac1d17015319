#pragma once

#include "engine/EventObject.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

// A script event object: any object with a function member `event`. Its identity is that of
// the `event` function, so `RemoveEventListener(this.event)` finds what `AddEventListener`
// stored for the object.
class ScriptEvent final : public EventObject {
public:
    explicit ScriptEvent(js::Value object);

    void event(const js::Value* params) override;
    const void* identity() const override;
    const void* receiverIdentity() const override;

    const js::Value& object() const { return object_; }
    // The identity of a bare function value.
    static const void* identityOf(const js::Value& function);

private:
    js::Value object_;
    js::Value function_;
    bool callable_;  // what `event` held when the object was registered, which cannot change
};

}  // namespace torvane
