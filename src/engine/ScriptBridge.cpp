/*
 * Finds or makes the engine object that stands for a script value, and gives the script value back
 * for an engine object. Both maps are keyed by address and hold weak pointers, so the bridge keeps
 * nothing alive by itself. An expired entry counts as unknown and is overwritten by the new
 * object.
 */
#include "engine/ScriptBridge.hpp"

#include <algorithm>

#include "engine/ScriptEvent.hpp"
#include "engine/ScriptGameObject.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {

GameObjectPtr ScriptBridge::toObject(const js::Value& value)
{
    if (!value.isObject()) {
        return nullptr;
    }
    // A native object is keyed by itself, a plain one by its heap object.
    const void* key = value.native() ? static_cast<const void*>(value.native()) : ScriptEvent::identityOf(value);
    if (auto it = objects_.find(key); it != objects_.end()) {
        if (GameObjectPtr known = it->second.lock()) {
            return known;
        }
    }
    auto object = std::make_shared<ScriptGameObject>(value);
    // Sweeping before the insert spares the new entry. The next limit is twice what survived, but
    // at least 64: 40 survivors give 80, 10 give 64, so sweeps stay rare as the map grows.
    if (objects_.size() >= pruneAt_) {
        std::erase_if(objects_, [](const auto& entry) { return entry.second.expired(); });
        pruneAt_ = std::max<std::size_t>(64, objects_.size() * 2);
    }
    objects_[key] = object;
    return object;
}

void ScriptBridge::adopt(const std::shared_ptr<ScriptGameObject>& object)
{
    if (js::ScriptObject* native = object->native()) {
        objects_[native] = object;
    }
}

void ScriptBridge::adopt(const js::ScriptObject* native, const GameObjectPtr& object)
{
    if (native && object) {
        objects_[native] = object;
    }
}

js::Value ScriptBridge::toValue(const GameObjectPtr& object) const
{
    if (!object) {
        return js::Value::null();
    }
    if (auto* script = dynamic_cast<ScriptGameObject*>(object.get())) {
        return script->value();
    }
    // An engine object that is itself a script object answers its own wrapper, which needs a
    // current heap; without one the result is null.
    if (auto* native = dynamic_cast<js::ScriptObject*>(object.get())) {
        if (js::Heap* heap = js::Heap::current()) {
            return native->wrapper(*heap);
        }
    }
    return js::Value::null();
}

EventObjectPtr ScriptBridge::toEvent(const js::Value& value)
{
    if (!value.isObject()) {
        return nullptr;
    }
    // The key is the object as a whole, not its `event` function, so two objects sharing one
    // function get separate events.
    const void* key = ScriptEvent::identityOf(value);
    if (auto it = events_.find(key); it != events_.end()) {
        if (EventObjectPtr known = it->second.lock()) {
            return known;
        }
    }
    auto event = std::make_shared<ScriptEvent>(value);
    if (events_.size() >= eventsPruneAt_) {
        std::erase_if(events_, [](const auto& entry) { return entry.second.expired(); });
        eventsPruneAt_ = std::max<std::size_t>(64, events_.size() * 2);
    }
    events_[key] = event;
    return event;
}

}  // namespace torvane
