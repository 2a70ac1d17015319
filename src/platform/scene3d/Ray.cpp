#include "platform/scene3d/Ray.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace torvane::scene3d {

std::optional<TriangleHit> Ray::intersectTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) const
{
    // Moller-Trumbore.
    const glm::vec3 e1 = b - a;
    const glm::vec3 e2 = c - a;
    const glm::vec3 p = glm::cross(direction_, e2);
    const float det = glm::dot(e1, p);
    const float scale = glm::length(e1) * glm::length(e2) * glm::length(direction_);
    if (!(std::fabs(det) > scale * 1e-7f)) return std::nullopt;
    const float inv = 1.0f / det;
    const glm::vec3 s = origin_ - a;
    const float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return std::nullopt;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(direction_, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return std::nullopt;
    const float t = glm::dot(e2, q) * inv;
    if (t < 0.0f) return std::nullopt;
    return TriangleHit{t, u, v};
}

std::optional<float> Ray::intersectBounds(const Bounds& box) const
{
    if (box.empty()) return std::nullopt;
    float tmin = 0.0f;
    float tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const float o = origin_[i];
        const float d = direction_[i];
        if (std::fabs(d) < 1e-12f) {
            if (o < box.min()[i] || o > box.max()[i]) return std::nullopt;
            continue;
        }
        float t0 = (box.min()[i] - o) / d;
        float t1 = (box.max()[i] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        tmin = std::max(tmin, t0);
        tmax = std::min(tmax, t1);
        if (tmin > tmax) return std::nullopt;
    }
    return tmin;
}

Ray Ray::transformed(const glm::mat4& m) const
{
    return Ray(glm::vec3(m * glm::vec4(origin_, 1.0f)), glm::vec3(m * glm::vec4(direction_, 0.0f)));
}

}  // namespace torvane::scene3d
