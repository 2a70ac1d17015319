/*
 * Steps the physics world and moves objects' colliders in and out of it. step passes on the
 * elapsed seconds alone, while addBody and removeBody reach a collider by casting to SceneObject3D
 * and ignore an object that is another type or has no collider. clear works from the list filled
 * by track, so a collider must be tracked for clear to take it out.
 */
#include "objects3d/ScenePhysics.hpp"

#include <algorithm>

#include "engine/TorvaneEngine.hpp"
#include "objects3d/SceneObject3D.hpp"

namespace torvane {

ScenePhysics::ScenePhysics()
    : world_(std::make_unique<physics::PhysicsWorld>()), pool_(std::make_shared<PhysicsPool>(*world_))
{}

// The pool's bodies go before the world they were made for.
ScenePhysics::~ScenePhysics() { pool_.reset(); }

ScenePhysics* ScenePhysics::of(TorvaneEngine* engine)
{
    return engine ? dynamic_cast<ScenePhysics*>(engine->services().physics.get()) : nullptr;
}

void ScenePhysics::step(double seconds, int /*maxSubSteps*/, double /*fixedStep*/) { world_->step(seconds); }

physics::Collider* ScenePhysics::colliderOf(GameObject& object)
{
    auto* shared = dynamic_cast<SceneObject3D*>(&object);
    return shared ? shared->collider() : nullptr;
}

void ScenePhysics::addBody(GameObject& object)
{
    if (physics::Collider* collider = colliderOf(object)) {
        collider->addToWorld();
    }
}

void ScenePhysics::removeBody(GameObject& object)
{
    if (physics::Collider* collider = colliderOf(object)) {
        collider->removeFromWorld();
    }
}

void ScenePhysics::clear()
{
    for (const auto& weak : tracked_) {
        if (auto collider = weak.lock()) {
            collider->removeFromWorld();
        }
    }
    // Living colliders stay listed, so one put back in the world later is taken out by the next
    // clear.
    std::erase_if(tracked_, [](const auto& weak) { return weak.expired(); });
}

void ScenePhysics::track(const std::shared_ptr<physics::Collider>& collider)
{
    std::erase_if(tracked_, [](const auto& weak) { return weak.expired(); });
    tracked_.push_back(collider);
}

}  // namespace torvane
