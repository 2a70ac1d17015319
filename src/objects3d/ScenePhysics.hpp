#pragma once

#include <memory>
#include <vector>

#include "engine/services/PhysicsStepper.hpp"
#include "objects3d/PhysicsPool.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace torvane {

class TorvaneEngine;

// The engine's physics service: the one world, its body pool, and the frame loop's seam.
// Objects reach it through their engine (`of`); the bodies they make are noted here so that a
// clean takes every one of them out of the world.
class ScenePhysics : public PhysicsStepper {
public:
    ScenePhysics();
    ~ScenePhysics() override;

    // The service of the engine, null without an engine or with another physics service.
    static ScenePhysics* of(TorvaneEngine* engine);

    // The world keeps its own fixed step and sub-step limit, the same as the frame loop's.
    void step(double seconds, int maxSubSteps, double fixedStep) override;
    void addBody(GameObject& object) override;
    void removeBody(GameObject& object) override;
    void clear() override;

    physics::PhysicsWorld& world() { return *world_; }
    PhysicsPool& pool() { return *pool_; }
    // Bodies hold the pool weakly: one that outlives the engine is released, not pooled.
    std::weak_ptr<PhysicsPool> poolHandle() const { return pool_; }
    void track(const std::shared_ptr<physics::Collider>& collider);

private:
    static physics::Collider* colliderOf(GameObject& object);

    std::unique_ptr<physics::PhysicsWorld> world_;
    std::shared_ptr<PhysicsPool> pool_;
    std::vector<std::weak_ptr<physics::Collider>> tracked_;
};

}  // namespace torvane
