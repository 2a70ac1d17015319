#pragma once

#include <cstddef>

#include <glm/vec3.hpp>

namespace torvane::physics {

class Collider;

// The nearest hit of one attached ray in one step.
struct RayHit {
    std::size_t ray = 0;        // index among the caster's rays, in the order they were added
    Collider* other = nullptr;  // what was hit; never the caster itself
    glm::vec3 point{0.0f};      // display units, world space
    glm::vec3 normal{0.0f};
    float fraction = 0;  // along the ray, 0 at its start and 1 at its end
};

}  // namespace torvane::physics
