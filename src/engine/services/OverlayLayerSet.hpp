#pragma once

#include "engine/GameObject.hpp"

namespace torvane {

class TorvaneEngine;

class OverlayRegistry;

// An ordered set of overlay layers (the back set, or the three front layers).
class OverlayLayerSet {
public:
    virtual ~OverlayLayerSet() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}
    virtual void draw() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;   // layers with automatic handling only
    virtual void clean() = 0;  // layers with automatic handling lose their objects
    // The first object registered under `id`, layer by layer in order.
    virtual GameObjectPtr objectById(int id) const = 0;
};

}  // namespace torvane
