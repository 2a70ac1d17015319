/*
 * Derives the view from the node's scene transform on each call, so nothing cached can go out of
 * date.
 */
#include "platform/scene3d/Camera.hpp"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace torvane::scene3d {

Camera::Camera(std::shared_ptr<PerspectiveLens> lens)
    : lens_(lens ? std::move(lens) : std::make_shared<PerspectiveLens>())
{}

void Camera::setLens(std::shared_ptr<PerspectiveLens> lens)
{
    if (lens) lens_ = std::move(lens);
}

glm::mat4 Camera::viewMatrix() const { return glm::inverse(scenePose()); }

glm::mat4 Camera::scenePose() const
{
    const glm::mat4 m = sceneTransform();
    glm::mat4 pose(1.0f);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis(m[i]);
        const float length = glm::length(axis);
        // Dividing by the length strips scale: (0, 0, 2) becomes (0, 0, 1). An axis scaled to
        // nothing keeps its identity column, which avoids a division by zero.
        if (length > 1e-12f) pose[i] = glm::vec4(axis / length, 0.0f);
    }
    pose[3] = m[3];
    return pose;
}

std::shared_ptr<Node> Camera::clone() const
{
    // The lens is copied too, so changing the clone's lens leaves this camera alone.
    auto copy = std::make_shared<Camera>(std::make_shared<PerspectiveLens>(*lens_));
    copyNodeStateTo(*copy);
    cloneChildrenInto(*copy);
    return copy;
}

}  // namespace torvane::scene3d
