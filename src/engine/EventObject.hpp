#pragma once

#include <memory>

namespace torvane::js {
class Value;
}

namespace torvane {

// Any object with a function member `event`: script stage listeners, time-outs, named function
// receivers. Registries key them by `identity()`, the identity of the `event` callable, so an
// object that registers one of its own operations can later remove it by naming it again.
class EventObject {
public:
    virtual ~EventObject() = default;

    // `params` is null for listeners and time-outs, and for calls made without params.
    virtual void event(const js::Value* params) = 0;
    // Starts fetching what event() will read, shortly before it is called.
    virtual void warm() const {}

    virtual const void* identity() const { return this; }
    // The object itself, which named functions key their receivers by.
    virtual const void* receiverIdentity() const { return this; }
};

using EventObjectPtr = std::shared_ptr<EventObject>;

}  // namespace torvane
