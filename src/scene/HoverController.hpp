#pragma once

#include "scene/ControllerBase.hpp"

namespace torvane {

// Keeps the entity on a sphere of `distance` around the target, at a pan (about the up axis,
// 180 being behind the target's -Z side) and a tilt (above the horizon), looking at it.
class HoverController : public ControllerBase {
public:
    using ControllerBase::ControllerBase;
    void update() override;

    double distance = 1000;
    double panAngle = 0;
    double tiltAngle = 90;
    double minTiltAngle = -90;
    double maxTiltAngle = 90;
    double steps = 8;
    bool wrapPanAngle = false;

    double currentPanAngle() const { return currentPan_; }
    double currentTiltAngle() const { return currentTilt_; }
    // Jumps to the wanted angles at once.
    void snap();

protected:
    // Brings the wanted angles into their limits and the current ones a step closer.
    void stepAngles();
    // The point at the current angles and `distance` from the target.
    glm::vec3 orbitPosition() const;

    double currentPan_ = 0;
    double currentTilt_ = 90;
};

}  // namespace torvane
