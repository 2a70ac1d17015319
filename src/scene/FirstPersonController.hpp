#pragma once

#include "scene/ControllerBase.hpp"

namespace torvane {

// Turns the entity by a pan (about the up axis) and a tilt (positive looks down), both eased in
// over `steps` frames, and walks it on the horizontal plane by the increments given since the
// last frame.
class FirstPersonController : public ControllerBase {
public:
    using ControllerBase::ControllerBase;
    void update() override;

    double panAngle = 0;
    double tiltAngle = 0;
    double minTiltAngle = -90;
    double maxTiltAngle = 90;
    double steps = 8;
    bool wrapPanAngle = false;

    // Forward (along the pan) and sideways (to the right) moves for the next frame.
    void incrementWalk(double distance);
    void incrementStrafe(double distance);

    double currentPanAngle() const { return currentPan_; }
    double currentTiltAngle() const { return currentTilt_; }

private:
    double currentPan_ = 0;
    double currentTilt_ = 0;
    double walk_ = 0;
    double strafe_ = 0;
};

}  // namespace torvane
