/*
 * Gathers walk and strafe distances between frames and spends them in update. There the tilt is
 * limited, both angles are eased and the entity is turned before it walks, so it moves along the
 * eased pan and not the wanted one.
 */
#include "scene/FirstPersonController.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

void FirstPersonController::incrementWalk(double distance)
{
    if (std::isfinite(distance)) {
        walk_ += distance;
    }
}

void FirstPersonController::incrementStrafe(double distance)
{
    if (std::isfinite(distance)) {
        strafe_ += distance;
    }
}

void FirstPersonController::update()
{
    // std::clamp is undefined when the limits are crossed, so the tilt then stays unlimited.
    if (minTiltAngle <= maxTiltAngle) {
        tiltAngle = std::clamp(tiltAngle, minTiltAngle, maxTiltAngle);
    }
    if (wrapPanAngle && std::isfinite(panAngle)) {
        const double turns = std::floor(panAngle / 360.0) * 360.0;
        panAngle -= turns;
        // Taking the same turns off both keeps their gap: 370 and 350 become 10 and -10.
        currentPan_ -= turns;
    }
    currentPan_ = smoothTowards(currentPan_, panAngle, steps);
    currentTilt_ = smoothTowards(currentTilt_, tiltAngle, steps);
    if (!entity()) {
        return;
    }
    entity()->setRotation({float(currentTilt_), float(currentPan_), 0.0f});
    if (walk_ != 0.0 || strafe_ != 0.0) {
        const double pan = currentPan_ * 3.14159265358979323846 / 180.0;
        // Pan 0 walks along +Z, pan 90 along +X.
        const glm::vec3 forward{float(std::sin(pan)), 0.0f, float(std::cos(pan))};
        const glm::vec3 right{float(std::cos(pan)), 0.0f, float(-std::sin(pan))};
        entity()->setPosition(entity()->position() + forward * float(walk_) + right * float(strafe_));
        walk_ = strafe_ = 0;
    }
}

}  // namespace torvane
