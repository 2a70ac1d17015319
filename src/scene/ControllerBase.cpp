/*
 * Helpers shared by camera controllers: they read the watched target, place the entity facing it
 * and ease a value over frames.
 */
#include "scene/ControllerBase.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace torvane {

glm::vec3 ControllerBase::targetPosition() const
{
    const auto target = target_.lock();
    return target ? target->scenePosition() : glm::vec3(0.0f);
}

void ControllerBase::placeLookingAtTarget(const glm::vec3& position)
{
    if (!entity_ || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        return;
    }
    entity_->setPosition(position);
    const glm::vec3 to = targetPosition() - position;
    // At less than about a millionth of a unit from the target there is no direction to look in,
    // so the old turn stays.
    if (glm::dot(to, to) > 1e-12f) {
        entity_->lookAt(targetPosition());
    }
}

double smoothTowards(double current, double wanted, double steps)
{
    // Written as a negated comparison so that NaN steps jump too. With 8 steps, 0 goes to 10 on
    // its first move towards 90.
    if (!std::isfinite(current) || !(steps + 1.0 > 1.0)) {
        return wanted;
    }
    return current + (wanted - current) / (steps + 1.0);
}

}  // namespace torvane
