#pragma once

#include <cstdint>
#include <string_view>

#include "platform/js/Value.hpp"

namespace torvane::js {

class ClassTable;

// Base of every C++ object that scripts see. C++ owns the object; its one script wrapper only
// refers to it through a handle, so after the object is destroyed the wrapper reads as released
// and a script touching it gets a script error instead of a crash.
//
// The optional operations are virtual with empty defaults; whether an object "has" one is
// answered by its class table (`hasOperation`), so the engine's "look it up by name and call it
// if present" reads the same for C++ objects and plain script objects.
class ScriptObject {
public:
    ScriptObject();
    virtual ~ScriptObject();
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    virtual const ClassTable& classTable() const = 0;

    // The wrapper in `heap`: made on first use, the same object afterwards.
    Value wrapper(Heap& heap);

    // Whether the class table lists `name` as a method or property (inherited ones included).
    bool hasMember(std::string_view name) const;
    // Whether the class table lists `name` as a method: "has it" for the optional operations.
    bool hasOperation(std::string_view name) const;

    // A property by name through the class table (tweens, network records): see ClassTable.
    Value getProperty(std::string_view name);
    bool setProperty(std::string_view name, const Value& value);

    // Optional operations, by their script names.
    virtual void Init() {}
    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    virtual void Remove() {}
    virtual void clean() {}
    virtual void dispose() {}
    virtual void AddToScene() {}
    virtual void RemoveFromScene() {}

    // The stable handle of this object (slot and generation), see Handle.hpp.
    std::uint32_t handleSlot() const { return slot_; }
    std::uint32_t handleGeneration() const { return generation_; }

private:
    friend class Heap;

    std::uint32_t slot_;
    std::uint32_t generation_;
    // Set once some heap made a wrapper: only then must the heaps hear of our destruction.
    // Never dereferenced, since that heap may be gone before us.
    Heap* wrapperHeap_ = nullptr;
};

}  // namespace torvane::js
