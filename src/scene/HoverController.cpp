/*
 * Orbits the entity around its target: each update limits or wraps the wanted angles, eases the
 * current ones towards them and places the entity at the point they give.
 */
#include "scene/HoverController.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {
namespace {
constexpr double kRad = 3.14159265358979323846 / 180.0;
}

void HoverController::snap()
{
    stepAngles();
    currentPan_ = panAngle;
    currentTilt_ = tiltAngle;
}

void HoverController::stepAngles()
{
    // With the minimum above the maximum the tilt is left unlimited; std::clamp is undefined for
    // such a range.
    if (minTiltAngle <= maxTiltAngle) {
        tiltAngle = std::clamp(tiltAngle, minTiltAngle, maxTiltAngle);
    }
    if (wrapPanAngle && std::isfinite(panAngle)) {
        // Wrap both by the same turns so the current angle keeps its way to the wanted one.
        const double turns = std::floor(panAngle / 360.0) * 360.0;
        // A wanted pan of 725 becomes 5 and a current pan of 700 becomes -20, so 25 degrees still
        // remain.
        panAngle -= turns;
        currentPan_ -= turns;
    }
    currentPan_ = smoothTowards(currentPan_, panAngle, steps);
    currentTilt_ = smoothTowards(currentTilt_, tiltAngle, steps);
}

glm::vec3 HoverController::orbitPosition() const
{
    const double pan = currentPan_ * kRad;
    const double tilt = currentTilt_ * kRad;
    const glm::dvec3 offset{std::sin(pan) * std::cos(tilt), std::sin(tilt), std::cos(pan) * std::cos(tilt)};
    return targetPosition() + glm::vec3(offset * distance);
}

void HoverController::update()
{
    stepAngles();
    placeLookingAtTarget(orbitPosition());
}

}  // namespace torvane
