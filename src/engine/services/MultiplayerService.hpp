#pragma once

namespace torvane {

class TorvaneEngine;

namespace js {
class ScriptObject;
}

class MultiplayerService {
public:
    virtual ~MultiplayerService() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}
    virtual void disconnect() = 0;
    virtual void clean() = 0;
    // What scripts see as `engine.multiplayer`; null when the service has no script side.
    virtual js::ScriptObject* scriptObject() { return nullptr; }
};

}  // namespace torvane
