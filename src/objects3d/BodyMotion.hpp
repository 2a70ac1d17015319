#pragma once

#include <glm/vec3.hpp>

namespace torvane {

namespace physics {
class RigidBody;
}

// The motion members that meshes and containers with a body share: gravity and velocities are
// the live body's while there is one, else the values last given; a setter keeps the value and
// changes only its own component of the body's vector.
class BodyMotion {
public:
    enum class Quantity { Gravity, LinearVelocity, AngularVelocity };

    static double get(const physics::RigidBody* body, Quantity quantity, const glm::dvec3& stored, int axis);
    // False for a value that is not a finite number, which changes nothing.
    static bool set(physics::RigidBody* body, Quantity quantity, glm::dvec3& stored, int axis, double value);
};

}  // namespace torvane
