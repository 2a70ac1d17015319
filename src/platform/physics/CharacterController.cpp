/*
 * Drives a Bullet kinematic controller that sweeps a ghost object through the world; the base
 * class owns the ghost, this class the controller. Construction goes through create, which checks
 * the shape before the constructor casts it to a convex one. Ghost and controller join and leave
 * the world together: the ghost to be collided with, the controller as an action that Bullet runs
 * in each fixed step. Settings pass on to the controller; a non-finite one is dropped and the
 * former value stays.
 */
#include "platform/physics/CharacterController.hpp"

#include <cmath>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/physics/Units.hpp"

namespace torvane::physics {

std::unique_ptr<CharacterController> CharacterController::create(PhysicsWorld& world, std::shared_ptr<Shape> shape,
                                                                 float stepHeight)
{
    if (!shape || !shape->isConvex() || !std::isfinite(stepHeight)) return nullptr;
    auto ghost = std::make_unique<btPairCachingGhostObject>();
    // The ghost keeps a raw pointer; the shared pointer held by the base keeps the shape alive
    // behind it.
    ghost->setCollisionShape(&shape->native());
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_CHARACTER_OBJECT);
    return std::unique_ptr<CharacterController>(
        new CharacterController(world, std::move(shape), std::move(ghost), stepHeight));
}

CharacterController::CharacterController(PhysicsWorld& world, std::shared_ptr<Shape> shape,
                                         std::unique_ptr<btPairCachingGhostObject> ghost, float stepHeight)
    : Collider(world, shape, std::move(ghost)), ghost_(static_cast<btPairCachingGhostObject*>(&native()))
{
    // The base took a copy of the shared pointer, so shape can still be used here.
    controller_ =
        std::make_unique<btKinematicCharacterController>(ghost_, static_cast<btConvexShape*>(&shape->native()),
                                                         btScalar(std::max(stepHeight, 0.0f)), btVector3(0, 1, 0));
    controller_->setGravity(Units::toBullet(PhysicsWorld::kGravity * kGravityFactor));
}

// Must happen here, while controller and ghost both exist: Bullet's world holds plain pointers to
// them.
CharacterController::~CharacterController() { removeFromWorld(); }

// Bullet's controller stops 0.02 physics units short of what it meets.
float CharacterController::touchGap() const { return 2.5f; }

void CharacterController::addToWorld()
{
    if (!world_ || inWorld_) return;
    // The mask leaves out Bullet's kinematic, debris and sensor groups.
    world_->native().addCollisionObject(
        ghost_, btBroadphaseProxy::CharacterFilter,
        btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::CharacterFilter);
    world_->native().addAction(controller_.get());
    inWorld_ = true;
}

void CharacterController::removeFromWorld()
{
    // Once the world has gone, world_ is null and there is nothing left to leave.
    if (!world_ || !inWorld_) return;
    world_->native().removeAction(controller_.get());
    world_->native().removeCollisionObject(ghost_);
    inWorld_ = false;
    leftWorld();
}

void CharacterController::setPosition(const glm::vec3& position)
{
    if (!Units::finite(position)) return;
    controller_->warp(Units::toPhysics(position));
    // Without this the interpolation transform would still hold the old place.
    ghost_->setInterpolationWorldTransform(ghost_->getWorldTransform());
    // The broadphase box would otherwise stay at the old place until the next step.
    if (inWorld_) world_->native().updateSingleAabb(ghost_);
    if (skin()) skin()->applyPose(pose());
}

void CharacterController::setWalkDirection(const glm::vec3& displacementPerStep)
{
    if (!Units::finite(displacementPerStep)) return;
    // Converted without scaling, unlike a position: the value is already in physics units.
    walk_ = displacementPerStep;
    controller_->setWalkDirection(Units::toBullet(walk_));
}

void CharacterController::setJumpSpeed(float speed)
{
    if (std::isfinite(speed)) controller_->setJumpSpeed(btScalar(speed));
}

float CharacterController::jumpSpeed() const { return float(controller_->getJumpSpeed()); }

bool CharacterController::jump()
{
    // Bullet's controller would jump again in mid-air.
    if (!controller_->onGround()) return false;
    controller_->jump();
    return true;
}

bool CharacterController::onGround() const { return controller_->onGround(); }

void CharacterController::setStepHeight(float height)
{
    // A height of -0.5 becomes 0.
    if (std::isfinite(height)) controller_->setStepHeight(btScalar(std::max(height, 0.0f)));
}

float CharacterController::stepHeight() const { return float(controller_->getStepHeight()); }

}  // namespace torvane::physics
