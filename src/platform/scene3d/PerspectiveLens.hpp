#pragma once

#include <glm/mat4x4.hpp>

namespace torvane::scene3d {

// Perspective projection with a vertical field of view, for the left-handed world (view space
// looks along +Z). Far always stays beyond near, so the depth range never collapses.
class PerspectiveLens {
public:
    static constexpr float kMinNear = 0.01f;
    static constexpr float kMinFov = 1.0f;
    static constexpr float kMaxFov = 179.0f;

    PerspectiveLens(float fieldOfView = 60, float near = 20, float far = 3000);

    float fieldOfView() const { return fov_; }
    float near() const { return near_; }
    float far() const { return far_; }
    float aspectRatio() const { return aspect_; }
    // Non-finite values are ignored; the field of view is kept within 1..179 degrees.
    void setFieldOfView(float degrees);
    // Near stays at least kMinNear; a near at or past far pushes far out with it.
    void setNear(float v);
    // A far at or before near becomes the closest value beyond near.
    void setFar(float v);
    void setAspectRatio(float v);

    glm::mat4 projection() const;

private:
    static float minimumFar(float near);

    float fov_ = 60;
    float near_ = 20;
    float far_ = 3000;
    float aspect_ = 1;
};

}  // namespace torvane::scene3d
