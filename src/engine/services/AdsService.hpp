#pragma once

#include <string>

namespace torvane {

class TorvaneEngine;

namespace js {
class ScriptObject;
}

class AdsService {
public:
    virtual ~AdsService() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}
    virtual void clean() = 0;
    // Asset loading connects the game portal for every node that carries both keys.
    virtual void NGConnect(const std::string& /*apiId*/, const std::string& /*apiKey*/) {}
    // What scripts see as `engine.ads`; null when the service has no script side.
    virtual js::ScriptObject* scriptObject() { return nullptr; }
};

}  // namespace torvane
