#include "platform/scene3d/Camera.hpp"

#include <glm/matrix.hpp>

namespace torvane::scene3d {

Camera::Camera(std::shared_ptr<PerspectiveLens> lens)
    : lens_(lens ? std::move(lens) : std::make_shared<PerspectiveLens>())
{
}

void Camera::setLens(std::shared_ptr<PerspectiveLens> lens)
{
    if (lens) lens_ = std::move(lens);
}

glm::mat4 Camera::viewMatrix() const
{
    return glm::inverse(sceneTransform());
}

std::shared_ptr<Node> Camera::clone() const
{
    auto copy = std::make_shared<Camera>(std::make_shared<PerspectiveLens>(*lens_));
    copyNodeStateTo(*copy);
    cloneChildrenInto(*copy);
    return copy;
}

}  // namespace torvane::scene3d
