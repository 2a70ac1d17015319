#pragma once

#include <memory>

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/physics/Skin.hpp"

namespace torvane::physics::testing_support {

// Simulated frames of one fixed step each.
inline void runSteps(PhysicsWorld& world, int steps)
{
    for (int i = 0; i < steps; ++i) world.step(PhysicsWorld::kFixedStep);
}

struct RecordingSkin : Skin {
    void applyPose(const Pose& pose) override
    {
        last = pose;
        ++calls;
    }
    Pose last;
    int calls = 0;
};

// A box of the given full size at a position, already in the world.
inline std::unique_ptr<RigidBody> boxAt(PhysicsWorld& world, glm::vec3 size, glm::vec3 position, float mass)
{
    auto body = RigidBody::create(world, Shape::box(size.x, size.y, size.z), mass);
    body->setPosition(position);
    body->addToWorld();
    return body;
}

}  // namespace torvane::physics::testing_support
