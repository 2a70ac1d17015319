#pragma once

#include <LinearMath/btMatrix3x3.h>
#include <glm/vec3.hpp>

namespace torvane::physics {

// Rotations at this layer's surface are degrees about the fixed axes, X first, then Y, then Z:
// the basis is Rz * Ry * Rx acting on column vectors, as in the renderer.
class Rotation {
public:
    static btMatrix3x3 fromDegrees(const glm::vec3& degrees);
    // Angles in (-180, 180]; at Y = +-90 degrees the Z angle is taken as 0.
    static glm::vec3 toDegrees(const btMatrix3x3& basis);
};

}  // namespace torvane::physics
