#pragma once

#include <cstdint>

namespace torvane::js {

class ScriptObject;

// Slot and generation of a ScriptObject in the process-wide handle table. Timers, loader
// completions and wrappers keep these instead of raw pointers: `get` answers nullptr once the
// object is gone, so a late callback is a no-op instead of a crash.
class ObjectHandle {
public:
    ObjectHandle() = default;
    explicit ObjectHandle(const ScriptObject* object);
    ScriptObject* get() const;
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectHandle&) const = default;

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

template <class T>
class Handle {
public:
    Handle() = default;
    explicit Handle(const T* object) : handle_(object) {}
    T* get() const { return static_cast<T*>(handle_.get()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle&) const = default;

private:
    ObjectHandle handle_;
};

}  // namespace torvane::js
