#pragma once

#include <LinearMath/btVector3.h>
#include <glm/vec3.hpp>

namespace torvane::physics {

// The one place where display units meet physics units: 100 display units are one physics
// unit. Lengths, positions, velocities, forces and impulses are scaled on the way in and out;
// gravity, masses, friction, restitution, damping and angular velocities pass unscaled, so
// Bullet's own tolerances (margin 0.04) hold for objects of the usual display sizes.
class Units {
public:
    static constexpr float kDisplayPerPhysics = 100.0f;

    static btScalar toPhysics(float display);
    static float toDisplay(btScalar physics);
    static btVector3 toPhysics(const glm::vec3& display);
    static glm::vec3 toDisplay(const btVector3& physics);

    // Same numbers, other type: for the quantities that are not scaled.
    static btVector3 toBullet(const glm::vec3& v);
    static glm::vec3 toGlm(const btVector3& v);

    static bool finite(float v);
    static bool finite(const glm::vec3& v);
};

}  // namespace torvane::physics
