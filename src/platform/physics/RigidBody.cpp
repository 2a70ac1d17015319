/*
 * Wraps one Bullet rigid body: create checks the input and builds the Bullet object, and the
 * instance then passes checked values on to it. Vectors go through Units on the way in and out,
 * while mass_ is kept here because isStatic and the inertia derive from it. Changes of mass and of
 * scale meet in applyMass, which rebuilds the inertia and restores gravity. Joining and leaving
 * are guarded by world_ and inWorld_, so a repeated call, or one without a world, does nothing.
 * Writes that may set the body moving end in wake, as Bullet does not simulate a sleeping body.
 */
#include "platform/physics/RigidBody.hpp"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/physics/Units.hpp"

namespace torvane::physics {

namespace {

// Bullet reads zero inertia as a body that cannot be turned, so a static one leaves early with it.
btVector3 inertiaOf(btCollisionShape& shape, btScalar mass)
{
    btVector3 inertia(0, 0, 0);
    if (mass <= 0) return inertia;
    if (shape.isConcave()) {
        // Bullet has no inertia for meshes and height fields; their bounding box stands in.
        btVector3 low, high;
        shape.getAabb(btTransform::getIdentity(), low, high);
        // btBoxShape takes half extents, hence the halving: bounds from -3 to 3 give 3.
        btBoxShape((high - low) / 2).calculateLocalInertia(mass, inertia);
    } else {
        shape.calculateLocalInertia(mass, inertia);
    }
    return inertia;
}

}  // namespace

std::unique_ptr<RigidBody> RigidBody::create(PhysicsWorld& world, std::shared_ptr<Shape> shape, float mass)
{
    if (!shape || !std::isfinite(mass) || mass < 0) return nullptr;
    // Built before shape is moved from below. Bullet keeps only a bare pointer to the shape, so
    // the shape travels on to Collider together with the body.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape->native(), inertiaOf(shape->native(), mass));
    info.m_friction = kFriction;
    info.m_restitution = kRestitution;
    auto body = std::make_unique<btRigidBody>(info);
    return std::unique_ptr<RigidBody>(new RigidBody(world, std::move(shape), std::move(body), mass));
}

// The owning pointer goes to Collider; body_ is a typed view of the same object.
RigidBody::RigidBody(PhysicsWorld& world, std::shared_ptr<Shape> shape, std::unique_ptr<btRigidBody> body, float mass)
    : Collider(world, std::move(shape), std::move(body)), body_(static_cast<btRigidBody*>(&native())), mass_(mass)
{
    // The body keeps its own gravity; without this flag Bullet would overwrite it on every
    // entry into the world.
    body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body_->setGravity(Units::toBullet(PhysicsWorld::kGravity));
}

// Runs before the base class is destroyed, because the dynamics world holds a bare pointer to the
// body.
RigidBody::~RigidBody() { removeFromWorld(); }

void RigidBody::addToWorld()
{
    if (!world_ || inWorld_) return;
    world_->native().addRigidBody(body_);
    inWorld_ = true;
    // Back in the world where it left off: it looks about again before it may sleep.
    wake();
}

void RigidBody::removeFromWorld()
{
    if (!world_ || !inWorld_) return;
    // What rested on it or against it must not hang in the air.
    world_->wakeAround(*body_);
    world_->native().removeRigidBody(body_);
    inWorld_ = false;
    leftWorld();
}

// Leaving the world comes first, so the writes that follow touch a body outside it. setScale goes
// through applyMass, which puts the old gravity back, so the default gravity must be written after
// it.
void RigidBody::reset()
{
    removeFromWorld();
    removeAllRays();
    clearHandlers();
    setSkin(nullptr);
    setUser(nullptr);
    setTransform(btTransform::getIdentity());
    setScale(glm::vec3(1.0f));
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
    body_->setGravity(Units::toBullet(PhysicsWorld::kGravity));
    body_->setDamping(0, 0);
    body_->setFriction(kFriction);
    body_->setRestitution(kRestitution);
    neverSleeps_ = false;
    // Forced, because Bullet's ordinary setter refuses to leave DISABLE_DEACTIVATION, which
    // keepAwake may have set.
    body_->forceActivationState(ACTIVE_TAG);
    body_->setDeactivationTime(0);
}

void RigidBody::keepAwake(bool on)
{
    neverSleeps_ = on;
    body_->forceActivationState(on ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body_->setDeactivationTime(0);
}

// A body that merely wants to sleep, while others in its island still move, counts as awake.
bool RigidBody::sleeping() const { return body_->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::wake()
{
    if (!neverSleeps_) body_->activate();
}

void RigidBody::setMass(float mass)
{
    if (!std::isfinite(mass) || mass < 0 || mass == mass_) return;
    // Taken before mass_ changes, since isStatic reads it. Going from 0 to 5 rejoins the world;
    // from 2 to 5 the body stays in it.
    const bool wasStatic = isStatic();
    mass_ = mass;
    // Bullet files static and dynamic bodies in different broadphase groups, so a change of
    // kind goes through leaving and joining the world.
    const bool rejoin = inWorld_ && wasStatic != isStatic();
    if (rejoin) removeFromWorld();
    applyMass();
    if (isStatic()) {
        // Otherwise the old velocity would be kept and resumed once the body is dynamic again.
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
    }
    if (rejoin) addToWorld();
}

void RigidBody::applyMass()
{
    // Saved as an acceleration and written back after the mass: at -10, a mass going from 2 to 5
    // takes the stored force from -20 to -50.
    const btVector3 acceleration = body_->getGravity();
    body_->setMassProps(mass_, inertiaOf(*body_->getCollisionShape(), mass_));
    // setMassProps changes the inertia in body axes only; this derives the world-space tensor from
    // it.
    body_->updateInertiaTensor();
    body_->setGravity(acceleration);  // Bullet keeps gravity as a force, which depends on the mass
    wake();
}

void RigidBody::setScale(const glm::vec3& scale)
{
    if (!Units::finite(scale)) return;
    shape()->setScale(scale);
    applyMass();  // the inertia follows the size
    // Gives the broadphase the new bounds at once instead of at the next step.
    if (inWorld_) world_->native().updateSingleAabb(body_);
}

glm::vec3 RigidBody::scale() const { return shape()->scale(); }

void RigidBody::setFriction(float friction)
{
    if (!std::isfinite(friction)) return;
    body_->setFriction(friction);
    wake();
}

float RigidBody::friction() const { return float(body_->getFriction()); }

void RigidBody::setRestitution(float restitution)
{
    if (!std::isfinite(restitution)) return;
    body_->setRestitution(restitution);
    wake();
}

float RigidBody::restitution() const { return float(body_->getRestitution()); }

void RigidBody::setGravity(const glm::vec3& acceleration)
{
    if (!Units::finite(acceleration)) return;
    body_->setGravity(Units::toBullet(acceleration));
    wake();
}

glm::vec3 RigidBody::gravity() const { return Units::toGlm(body_->getGravity()); }

void RigidBody::setLinearVelocity(const glm::vec3& velocity)
{
    if (!Units::finite(velocity) || isStatic()) return;
    body_->setLinearVelocity(Units::toBullet(velocity));
    wake();
}

glm::vec3 RigidBody::linearVelocity() const { return Units::toGlm(body_->getLinearVelocity()); }

void RigidBody::setAngularVelocity(const glm::vec3& radiansPerSecond)
{
    if (!Units::finite(radiansPerSecond) || isStatic()) return;
    body_->setAngularVelocity(Units::toBullet(radiansPerSecond));
    wake();
}

glm::vec3 RigidBody::angularVelocity() const { return Units::toGlm(body_->getAngularVelocity()); }

void RigidBody::setDamping(float linear, float angular)
{
    // One bad value rejects both. Damping alone moves nothing, so the body is not woken.
    if (std::isfinite(linear) && std::isfinite(angular))
        body_->setDamping(std::clamp(linear, 0.0f, 1.0f), std::clamp(angular, 0.0f, 1.0f));
}

float RigidBody::linearDamping() const { return float(body_->getLinearDamping()); }

float RigidBody::angularDamping() const { return float(body_->getAngularDamping()); }

void RigidBody::applyCentralImpulse(const glm::vec3& impulse, Frame frame)
{
    if (!Units::finite(impulse)) return;
    // Bullet expects world axes, so a local vector is turned first. The velocity changes by
    // impulse over mass: 4 on a mass of 2 adds 2, and a static body gains nothing.
    body_->applyCentralImpulse(Units::toBullet(frame == Frame::Local ? turnToWorld(impulse) : impulse));
    wake();
}

void RigidBody::applyCentralForce(const glm::vec3& force, Frame frame)
{
    if (!Units::finite(force)) return;
    body_->applyCentralForce(Units::toBullet(frame == Frame::Local ? turnToWorld(force) : force));
    wake();
}

}  // namespace torvane::physics
