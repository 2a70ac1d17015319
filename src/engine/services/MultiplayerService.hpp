#pragma once

namespace torvane {

namespace js {
class ScriptObject;
}

class MultiplayerService {
public:
    virtual ~MultiplayerService() = default;
    virtual void disconnect() = 0;
    virtual void clean() = 0;
    // What scripts see as `engine.multiplayer`; null when the service has no script side.
    virtual js::ScriptObject* scriptObject() { return nullptr; }
};

}  // namespace torvane
