#pragma once

#include <glm/vec3.hpp>

namespace torvane {

class TorvaneEngine;

// The scene camera with its controller.
class CameraRig {
public:
    virtual ~CameraRig() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}
    virtual void updateController() = 0;
    virtual double x() const = 0;
    virtual double z() const = 0;
    virtual void clean() = 0;
    virtual void reset() = 0;
    // Moves along a unit direction given in the camera's own axes.
    virtual void moveLocal(const glm::dvec3& /*direction*/, double /*distance*/) {}
};

}  // namespace torvane
