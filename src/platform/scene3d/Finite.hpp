#pragma once

#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace torvane::scene3d {

// Setters take only finite values: a NaN or an infinity that reached a matrix would poison every
// transform below it.
inline bool isFinite(float v) { return std::isfinite(v); }
inline bool isFinite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool isFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace torvane::scene3d
