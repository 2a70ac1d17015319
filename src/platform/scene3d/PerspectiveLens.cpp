#include "platform/scene3d/PerspectiveLens.hpp"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

PerspectiveLens::PerspectiveLens(float fieldOfView, float near, float far)
{
    setFieldOfView(fieldOfView);
    setNear(near);
    setFar(far);
}

float PerspectiveLens::minimumFar(float near) { return near + std::max(near * 1e-3f, 1e-3f); }

void PerspectiveLens::setFieldOfView(float degrees)
{
    if (isFinite(degrees)) fov_ = std::clamp(degrees, kMinFov, kMaxFov);
}

void PerspectiveLens::setNear(float v)
{
    if (!isFinite(v)) return;
    near_ = std::max(v, kMinNear);
    far_ = std::max(far_, minimumFar(near_));
}

void PerspectiveLens::setFar(float v)
{
    if (isFinite(v)) far_ = std::max(v, minimumFar(near_));
}

void PerspectiveLens::setAspectRatio(float v)
{
    if (isFinite(v) && v > 0.0f) aspect_ = v;
}

glm::mat4 PerspectiveLens::projection() const
{
    return glm::perspectiveLH_NO(glm::radians(fov_), aspect_, near_, far_);
}

}  // namespace torvane::scene3d
