#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/physics/Collider.hpp"

class btRigidBody;

namespace torvane::physics {

// Whether a vector is given in world axes or in the body's own axes (turning with the body).
enum class Frame { World, Local };

// A rigid body over one shape: static with mass 0, dynamic otherwise. Its place and size are
// display units; what moves it is physics units, as a project gives it (Units): velocities,
// forces, impulses and its own gravity (kept in and out of the world); angular velocity is
// radians per second; mass, friction, restitution and damping are unscaled. Every setter
// ignores non-finite input.
// A body at rest falls asleep as Bullet's do and wakes on any write that may move it (place,
// turn, scale, mass, velocity, gravity, force, impulse, friction, restitution, joining the
// world) and on the touch of an awake body; leaving the world wakes what it touched.
class RigidBody : public Collider {
public:
    static constexpr float kFriction = 0.5f;
    static constexpr float kRestitution = 0.0f;

    // Null without a shape or with a mass that is negative or not a number.
    static std::unique_ptr<RigidBody> create(PhysicsWorld& world, std::shared_ptr<Shape> shape, float mass);
    ~RigidBody() override;

    void addToWorld() override;
    void removeFromWorld() override;
    bool moves() const override { return !isStatic(); }

    // Back to the state of a new body over the same shape, for the next owner: out of the
    // world, no rays, handlers, skin or user, at the origin unturned and unscaled, at rest and
    // awake, with the world's gravity, no damping, the default friction and restitution; the
    // mass stays.
    void reset();

    // Never falls asleep (a vehicle's chassis); off again at reset.
    void keepAwake(bool on);
    bool sleeping() const;
    // Awake now; it may fall asleep again once it has rested a while.
    void wake();

    // 0 makes the body static, more makes it dynamic; a negative mass is ignored.
    void setMass(float mass);
    float mass() const { return mass_; }
    bool isStatic() const { return mass_ == 0.0f; }

    // The shown scale, carried by the shape's local scaling.
    void setScale(const glm::vec3& scale);
    glm::vec3 scale() const;

    void setFriction(float friction);
    float friction() const;
    void setRestitution(float restitution);
    float restitution() const;

    void setGravity(const glm::vec3& acceleration);
    glm::vec3 gravity() const;

    void setLinearVelocity(const glm::vec3& velocity);
    glm::vec3 linearVelocity() const;
    void setAngularVelocity(const glm::vec3& radiansPerSecond);
    glm::vec3 angularVelocity() const;
    // Both in 0..1; values outside are clamped.
    void setDamping(float linear, float angular);
    float linearDamping() const;
    float angularDamping() const;

    // An impulse changes the velocity at once; a force acts through the next step.
    void applyCentralImpulse(const glm::vec3& impulse, Frame frame = Frame::World);
    void applyCentralForce(const glm::vec3& force, Frame frame = Frame::World);

    btRigidBody& body() { return *body_; }

private:
    RigidBody(PhysicsWorld& world, std::shared_ptr<Shape> shape, std::unique_ptr<btRigidBody> body, float mass);
    void applyMass();

    btRigidBody* body_;
    float mass_;
    bool neverSleeps_ = false;
};

}  // namespace torvane::physics
