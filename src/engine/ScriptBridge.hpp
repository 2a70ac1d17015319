#pragma once

#include <map>
#include <memory>

#include "engine/EventObject.hpp"
#include "engine/GameObject.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

class ScriptGameObject;

namespace js {
class ScriptObject;
}

// Turns script values into the engine's game and event objects and back. One script object
// has one game object here, so registering it twice or removing it later finds the same one.
class ScriptBridge {
public:
    GameObjectPtr toObject(const js::Value& value);
    js::Value toValue(const GameObjectPtr& object) const;
    EventObjectPtr toEvent(const js::Value& value);
    // Makes the bridge answer `object` for a native script object it already holds.
    void adopt(const std::shared_ptr<ScriptGameObject>& object);
    // Makes the bridge answer `object` itself for the wrapper of `native`, its own script side.
    void adopt(const js::ScriptObject* native, const GameObjectPtr& object);

private:
    std::map<const void*, std::weak_ptr<GameObject>> objects_;
    std::map<const void*, std::weak_ptr<EventObject>> events_;
    // Released entries are dropped once a map grows past these.
    std::size_t pruneAt_ = 64;
    std::size_t eventsPruneAt_ = 64;
};

}  // namespace torvane
