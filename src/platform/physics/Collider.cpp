/*
 * Ties one Bullet collision object to its shape, its world and its rays. The constructor registers
 * it with the world under an id, which the world then uses for touches, ray casters and lookup;
 * the destructor takes it off again unless the world went first. Changes of position and rotation
 * both go through setTransform, which keeps Bullet's transforms, broadphase box and sleeping
 * neighbours in step.
 */
#include "platform/physics/Collider.hpp"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/Rotation.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/physics/Units.hpp"

namespace torvane::physics {

Collider::Collider(PhysicsWorld& world, std::shared_ptr<Shape> shape, std::unique_ptr<btCollisionObject> object)
    : world_(&world), shape_(std::move(shape)), object_(std::move(object))
{
    // The world gets from a Bullet object in a contact or ray hit back to its Collider through
    // this pointer.
    object_->setUserPointer(this);
    id_ = world.enlist(*this);
}

Collider::~Collider()
{
    // Derived classes leave the world in their own destructors, while their Bullet parts live.
    if (world_) world_->delist(id_);
}

void Collider::worldGone()
{
    // With this null the destructor no longer delists, and later moves or ray changes touch this
    // object alone.
    world_ = nullptr;
    inWorld_ = false;
}

glm::vec3 Collider::position() const { return Units::toDisplay(object_->getWorldTransform().getOrigin()); }

void Collider::setPosition(const glm::vec3& position)
{
    if (!Units::finite(position)) return;
    // Starting from the current transform keeps the rotation.
    btTransform transform = object_->getWorldTransform();
    transform.setOrigin(Units::toPhysics(position));
    setTransform(transform);
}

glm::vec3 Collider::rotation() const { return Rotation::toDegrees(object_->getWorldTransform().getBasis()); }

void Collider::setRotation(const glm::vec3& degrees)
{
    if (!Units::finite(degrees)) return;
    btTransform transform = object_->getWorldTransform();
    transform.setBasis(Rotation::fromDegrees(degrees));
    setTransform(transform);
}

void Collider::setTransform(const btTransform& transform)
{
    // A fixed object that moves wakes what slept against it, where it was and where it goes;
    // a moving one wakes by itself, and then its touch wakes the rest.
    const bool fixed = object_->isStaticObject() && !object_->isKinematicObject() &&
                       !(object_->getCollisionFlags() & btCollisionObject::CF_CHARACTER_OBJECT) && world_ && inWorld_;
    // Has to come before the transform changes, since the box searched is computed from it.
    if (fixed) world_->wakeAround(*object_);
    object_->setWorldTransform(transform);
    object_->setInterpolationWorldTransform(transform);
    // The world updates the skins of active objects only, so a sleeping body moved here must wake.
    object_->activate();
    if (world_ && inWorld_) world_->native().updateSingleAabb(object_.get());
    if (fixed) world_->wakeAround(*object_);
}

glm::vec3 Collider::turnToWorld(const glm::vec3& local) const
{
    // Only the basis is applied, so a direction comes out the same wherever the object stands.
    return Units::toGlm(object_->getWorldTransform().getBasis() * Units::toBullet(local));
}

void Collider::removeAllRays()
{
    rays_.clear();
    // The world casts rays only for ids in this set.
    if (world_) world_->casters_.erase(id_);
}

void Collider::leftWorld()
{
    // Only pairs absent from the previous step's list are reported; one left there would stay
    // silent on rejoining.
    if (world_) world_->forgetTouches(id_);
}

void Collider::clearHandlers()
{
    // A report under way checks the handler before each call, so clearing it silences the rest
    // too.
    onContact_ = nullptr;
    onRayHit_ = nullptr;
}

bool Collider::addRay(const glm::vec3& from, const glm::vec3& to)
{
    if (!Units::finite(from) || !Units::finite(to) || from == to) return false;
    // The position in this list is the ray's index in its hits. Points stay in display units and
    // are converted at each cast.
    rays_.push_back({from, to});
    if (world_) world_->casters_.insert(id_);
    return true;
}

}  // namespace torvane::physics
