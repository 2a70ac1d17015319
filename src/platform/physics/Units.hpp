#pragma once

#include <LinearMath/btVector3.h>
#include <glm/vec3.hpp>

namespace torvane::physics {

// The one place where display units meet physics units: 100 display units are one physics
// unit. What a game places and sizes (positions, lengths, shapes, ray points, wheel sizes) is
// display units, scaled on the way in and out, so Bullet's own tolerances (margin 0.04) hold
// for objects of the usual display sizes. What moves a body is given in physics units and
// passes unscaled: gravity, velocities, forces, impulses, a character's walk (per step), jump
// speed and step height, a car's engine force and brake; so are masses, friction,
// restitution, damping and angular velocities. A cube of 100 given a velocity of 3 crosses
// three of its widths a second, against gravity 10.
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
