#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objects3d/MyPool.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Shape.hpp"

namespace torvane {

// Rigid bodies of the four simple shape kinds (box, sphere, cone, cylinder) wait here for
// reuse, keyed by kind and unscaled size; every other body is made afresh and released.
// One pool per physics world, so a body never outlives the world it was made for.
class PhysicsPool {
public:
    explicit PhysicsPool(physics::PhysicsWorld& world) : world_(world) {}

    struct Taken {
        std::shared_ptr<physics::RigidBody> body;
        std::optional<std::string> key;  // set when the body goes back to the pool
    };

    // The key of a shape, "box_100_100_100_" or "sphere____50"; none for other kinds.
    static std::optional<std::string> keyOf(const physics::Shape& shape);

    // A pooled body keeps the shape it was made with, of the same kind and size as `shape`.
    Taken GetRigidBody(const std::shared_ptr<physics::Shape>& shape, float mass);
    // Out of the world; back to the pool under its key, or released without one. The body is
    // reset first, so its next owner finds no rays, handlers, skin or motion of this one.
    void RemoveRigidBody(std::shared_ptr<physics::RigidBody> body, const std::optional<std::string>& key);
    std::shared_ptr<physics::RigidBody> NewRigidBody(const std::shared_ptr<physics::Shape>& shape, float mass);

    const MyPool<physics::RigidBody>& pool() const { return pool_; }

private:
    physics::PhysicsWorld& world_;
    MyPool<physics::RigidBody> pool_;
};

}  // namespace torvane
