/*
 * Keeps an axis-aligned box that grows to hold points or other boxes. The empty flag, not the
 * corner values, tells whether there is a box, so the code tests it before using the corners.
 */
#include "platform/scene3d/Bounds.hpp"

#include <glm/common.hpp>

namespace torvane::scene3d {

// The corners may come in any order: each axis is sorted on its own, so min_ never exceeds max_.
Bounds::Bounds(const glm::vec3& min, const glm::vec3& max)
    : min_(glm::min(min, max)), max_(glm::max(min, max)), empty_(false)
{}

glm::vec3 Bounds::size() const { return empty_ ? glm::vec3(0.0f) : max_ - min_; }

glm::vec3 Bounds::center() const { return empty_ ? glm::vec3(0.0f) : (min_ + max_) * 0.5f; }

void Bounds::extend(const glm::vec3& point)
{
    if (empty_) {
        min_ = max_ = point;
        empty_ = false;
        return;
    }
    min_ = glm::min(min_, point);
    max_ = glm::max(max_, point);
}

void Bounds::extend(const Bounds& other)
{
    // An empty box still stores zero corners; without this return they would pull the origin into
    // the result.
    if (other.empty_) return;
    extend(other.min_);
    extend(other.max_);
}

Bounds Bounds::transformed(const glm::mat4& m) const
{
    Bounds out;
    if (empty_) return out;
    // Bits 0, 1 and 2 of i pick max or min on x, y and z, so i = 5 gives (max, min, max). All
    // eight are needed because a rotation can make any corner the outermost.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? max_.x : min_.x, (i & 2) ? max_.y : min_.y, (i & 4) ? max_.z : min_.z);
        out.extend(glm::vec3(m * glm::vec4(corner, 1.0f)));
    }
    return out;
}

}  // namespace torvane::scene3d
