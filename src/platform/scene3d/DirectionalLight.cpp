/*
 * Takes the light's direction from the node's orientation, so turning the node or a parent turns
 * the light.
 */
#include "platform/scene3d/DirectionalLight.hpp"

#include <glm/geometric.hpp>

namespace torvane::scene3d {

glm::vec3 DirectionalLight::sceneDirection() const
{
    // The w of 0 keeps translation out, and normalizing removes scale.
    return glm::normalize(glm::vec3(sceneTransform() * glm::vec4(0, 0, 1, 0)));
}

// lookAt needs a point, so the direction is added to the node's own position.
void DirectionalLight::setDirection(const glm::vec3& direction) { lookAt(position() + direction); }

std::shared_ptr<Node> DirectionalLight::clone() const
{
    auto copy = std::make_shared<DirectionalLight>();
    copyLightStateTo(*copy);
    cloneChildrenInto(*copy);
    return copy;
}

}  // namespace torvane::scene3d
