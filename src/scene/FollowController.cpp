#include "scene/FollowController.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace torvane {

FollowController::FollowController(scene3d::Node* entity) : HoverController(entity) { tiltAngle = currentTilt_ = 45; }

void FollowController::update()
{
    if (const auto target = lookAtObject()) {
        const glm::mat4 m = target->sceneTransform();
        const glm::vec3 forward(m[2]);
        if (forward.x != 0.0f || forward.z != 0.0f) {
            // Behind is the heading turned half round; the current pan takes the short way there.
            const double heading = std::atan2(double(forward.x), double(forward.z)) * 180.0 / 3.14159265358979323846;
            const double behind = heading + 180.0;
            const double delta = std::remainder(behind - currentPan_, 360.0);
            panAngle = currentPan_ + delta;
        }
    }
    HoverController::update();
}

}  // namespace torvane
