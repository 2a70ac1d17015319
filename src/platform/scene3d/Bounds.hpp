#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace torvane::scene3d {

// Axis-aligned box. An empty box holds no point; extending it by a point makes it that point.
class Bounds {
public:
    Bounds() = default;
    Bounds(const glm::vec3& min, const glm::vec3& max);

    bool empty() const { return empty_; }
    const glm::vec3& min() const { return min_; }
    const glm::vec3& max() const { return max_; }
    glm::vec3 size() const;
    glm::vec3 center() const;

    void extend(const glm::vec3& point);
    void extend(const Bounds& other);
    // The box around the eight corners taken through the matrix.
    Bounds transformed(const glm::mat4& m) const;

private:
    glm::vec3 min_{0.0f};
    glm::vec3 max_{0.0f};
    bool empty_ = true;
};

}  // namespace torvane::scene3d
