/*
 * Steps a damped spring that carries the entity towards a point offset from its target, then
 * places it facing the target. The velocity carries over between updates, and a step takes no
 * elapsed time, so the motion depends on how often update is called.
 */
#include "scene/SpringController.hpp"

#include <cmath>

#include <glm/mat3x3.hpp>

namespace torvane {

void SpringController::update()
{
    const auto target = lookAtObject();
    if (!entity() || !target) {
        return;
    }
    const glm::mat3 turn(target->sceneTransform());
    glm::vec3 axes[3] = {turn[0], turn[1], turn[2]};
    glm::vec3 offset(0.0f);
    for (int i = 0; i < 3; ++i) {
        const float length = std::sqrt(axes[i].x * axes[i].x + axes[i].y * axes[i].y + axes[i].z * axes[i].z);
        if (length > 0.0f) {
            offset += axes[i] / length * positionOffset[i];  // the target's scale does not stretch the offset
        }
    }
    const glm::vec3 wanted = target->scenePosition() + offset;
    glm::vec3 position = entity()->position();
    if (mass > 0.0 && std::isfinite(mass) && std::isfinite(stiffness) && std::isfinite(damping)) {
        // From rest, 400 units off its mark with stiffness 1 and mass 40, the entity gains
        // velocity 10 and moves 10.
        const glm::vec3 force = float(stiffness) * (wanted - position) - float(damping) * velocity_;
        velocity_ += force / float(mass);
        position += velocity_;
    }
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        // A spring that blew up starts again at rest on its mark.
        velocity_ = glm::vec3(0.0f);
        position = wanted;
    }
    placeLookingAtTarget(position);
}

}  // namespace torvane
