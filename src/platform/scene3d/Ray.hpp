#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/scene3d/Bounds.hpp"

namespace torvane::scene3d {

struct TriangleHit {
    float distance;  // along the ray, in units of its direction's length
    float u, v;      // barycentric weights of the second and third corner
};

// A half-line: origin plus a non-negative multiple of direction.
class Ray {
public:
    Ray(const glm::vec3& origin, const glm::vec3& direction) : origin_(origin), direction_(direction) {}

    const glm::vec3& origin() const { return origin_; }
    const glm::vec3& direction() const { return direction_; }
    glm::vec3 at(float t) const { return origin_ + direction_ * t; }

    // Faces are hit from either side; a degenerate triangle is never hit.
    std::optional<TriangleHit> intersectTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) const;
    // Distance to where the ray enters the box (0 when it starts inside).
    std::optional<float> intersectBounds(const Bounds& box) const;
    // The same ray in another space; the direction is not renormalised, so distances carry over.
    Ray transformed(const glm::mat4& m) const;

private:
    glm::vec3 origin_;
    glm::vec3 direction_;
};

}  // namespace torvane::scene3d
