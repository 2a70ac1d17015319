#pragma once

#include <glm/vec3.hpp>

namespace torvane {

namespace physics {
class RigidBody;
}

// The motion of an object with a body: gravity and velocities are the live body's while there
// is one, else the values last given, which a new body takes. A setter keeps the value and
// changes only its own component of the body's vector; with `wholeTurn` the body takes the
// whole turning velocity last given instead.
class BodyMotion {
public:
    enum class Quantity { Gravity, LinearVelocity, AngularVelocity };

    BodyMotion(const glm::dvec3& gravity, const glm::dvec3& linearVelocity, const glm::dvec3& angularVelocity,
               bool wholeTurn);

    double get(const physics::RigidBody* body, Quantity quantity, int axis) const;
    // False for a value that is not a finite number, which changes nothing.
    bool set(physics::RigidBody* body, Quantity quantity, int axis, double value);
    // A body made afresh takes the stored gravity and velocities.
    void applyTo(physics::RigidBody& body) const;
    const glm::dvec3& gravity() const { return stored_[0]; }

private:
    glm::dvec3 stored_[3];
    bool wholeTurn_;
};

}  // namespace torvane
