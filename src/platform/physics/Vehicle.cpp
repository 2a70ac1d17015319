/*
 * Runs a car on Bullet's raycast vehicle around a chassis that it refers to but does not own.
 * create checks the input, the constructor builds the ray caster and the car and enlists with the
 * world, and addToWorld registers the car as an action that Bullet runs during a step. moveWheels
 * then places the wheels and passes their poses to the skins. A wheel index means the same in
 * Bullet's wheel list and in skins_, because addWheel extends both together.
 */
#include "platform/physics/Vehicle.hpp"

#include <cmath>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Rotation.hpp"
#include "platform/physics/Units.hpp"

namespace torvane::physics {

namespace {

// Bullet's own wheel rays would stop on the chassis they start in; these pass through it.
class WheelRays : public btVehicleRaycaster {
public:
    WheelRays(btDynamicsWorld& world, const btCollisionObject& chassis) : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        struct Nearest : btCollisionWorld::ClosestRayResultCallback {
            Nearest(const btVector3& a, const btVector3& b, const btCollisionObject* skip)
                : ClosestRayResultCallback(a, b), skip(skip)
            {}
            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                // m_clientObject is the collision object behind the proxy. The base call still
                // applies the collision groups and masks, so the skip comes on top of the usual
                // filter.
                return proxy->m_clientObject != skip && ClosestRayResultCallback::needsCollision(proxy);
            }
            const btCollisionObject* skip;
        } nearest(from, to, &chassis_);
        world_.rayTest(from, to, nearest);
        // upcast gives null for a collision object that is not a rigid body. Only a body with
        // contact response can carry a wheel; any other nearest hit is reported as no ground.
        const btRigidBody* body = nearest.hasHit() ? btRigidBody::upcast(nearest.m_collisionObject) : nullptr;
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = nearest.m_hitPointWorld;
        result.m_hitNormalInWorld = nearest.m_hitNormalWorld.normalized();
        // Bullet turns the fraction into the suspension length: with a rest length and radius of
        // 0.5 each the ray is 1 long, so a hit at 0.8 leaves 0.8 - 0.5 = 0.3.
        result.m_distFraction = nearest.m_closestHitFraction;
        // Bullet reads a non-null result as ground contact.
        return const_cast<btRigidBody*>(body);
    }

private:
    btDynamicsWorld& world_;
    const btCollisionObject& chassis_;
};

// Copies the numbers unscaled. Bullet multiplies the travel by 0.01 itself, so 500 allows 5
// physics units either side of the rest length.
btRaycastVehicle::btVehicleTuning toBullet(const VehicleTuning& tuning)
{
    btRaycastVehicle::btVehicleTuning out;
    out.m_suspensionStiffness = tuning.suspensionStiffness;
    out.m_suspensionCompression = tuning.suspensionCompression;
    out.m_suspensionDamping = tuning.suspensionDamping;
    out.m_maxSuspensionTravelCm = tuning.maxSuspensionTravelCm;
    out.m_frictionSlip = tuning.frictionSlip;
    out.m_maxSuspensionForce = tuning.maxSuspensionForce;
    return out;
}

bool finiteTuning(const VehicleTuning& t)
{
    return std::isfinite(t.suspensionStiffness) && std::isfinite(t.suspensionCompression) &&
           std::isfinite(t.suspensionDamping) && std::isfinite(t.maxSuspensionTravelCm) &&
           std::isfinite(t.frictionSlip) && std::isfinite(t.maxSuspensionForce);
}

}  // namespace

std::unique_ptr<Vehicle> Vehicle::create(PhysicsWorld& world, RigidBody& chassis, const VehicleTuning& tuning)
{
    // The constructor repeats none of these checks. A non-finite tuning gives null as well.
    if (chassis.isStatic() || !world.owns(chassis) || !finiteTuning(tuning)) return nullptr;
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<Vehicle>(new Vehicle(world, chassis, tuning));
}

Vehicle::Vehicle(PhysicsWorld& world, RigidBody& chassis, const VehicleTuning& tuning)
    : world_(&world), chassis_(&chassis), chassisId_(world.idOf(chassis)), tuning_(tuning)
{
    // The car keeps a plain pointer to the ray caster, so the caster is built first. It is also
    // declared before car_, which makes it outlive the car on destruction.
    raycaster_ = std::make_unique<WheelRays>(world.native(), chassis.native());
    car_ = std::make_unique<btRaycastVehicle>(toBullet(tuning_), &chassis.body(), raycaster_.get());
    car_->setCoordinateSystem(0, 1, 2);  // right X, up Y, forward Z
    // A parked car still answers its keys at once.
    chassis.keepAwake(true);
    // Comes last, so that the world gets to know the vehicle only when the car is complete.
    id_ = world.enlist(*this);
}

// The action has to leave Bullet's world before car_ is freed, or a later step would call into a
// deleted object. After worldGone neither call touches the world.
Vehicle::~Vehicle()
{
    removeFromWorld();
    if (world_) world_->delist(*this);
}

// Looks the chassis up by id and only compares chassis_, never following it, because the pointer
// may dangle once the body is destroyed. Also false when the world is gone.
bool Vehicle::chassisAlive() const { return world_ && world_->find(chassisId_) == chassis_; }

// Cuts the tie without calling into the world. From then on addToWorld does nothing, because
// chassisAlive is false, and moveWheels stops at inWorld_.
void Vehicle::worldGone()
{
    world_ = nullptr;
    inWorld_ = false;
}

void Vehicle::addToWorld()
{
    // Bullet does not look for duplicates: an action added twice would run twice in a step.
    if (inWorld_ || !chassisAlive()) return;
    world_->native().addAction(car_.get());
    inWorld_ = true;
}

void Vehicle::removeFromWorld()
{
    if (!inWorld_ || !world_) return;
    world_->native().removeAction(car_.get());
    inWorld_ = false;
}

void Vehicle::setTuning(const VehicleTuning& tuning)
{
    // One non-finite field drops the whole set and the former tuning stays. Wheels already added
    // keep their values, since Bullet copies the tuning into each wheel.
    if (finiteTuning(tuning)) tuning_ = tuning;
}

int Vehicle::addWheel(const WheelSpec& wheel)
{
    // A zero direction or axle could not be normalized and would put NaN into the simulation. A
    // rest length of 0 passes, a radius of 0 does not.
    const bool sane = Units::finite(wheel.connection) && Units::finite(wheel.direction) && Units::finite(wheel.axle) &&
                      std::isfinite(wheel.restLength) && std::isfinite(wheel.radius) && wheel.radius > 0 &&
                      wheel.restLength >= 0 && wheel.direction != glm::vec3(0) && wheel.axle != glm::vec3(0);
    if (!sane) return -1;
    // Places and lengths are scaled, so a radius of 50 becomes 0.5; direction and axle only give a
    // way to point and are brought to length 1.
    car_->addWheel(Units::toPhysics(wheel.connection), Units::toBullet(wheel.direction).normalized(),
                   Units::toBullet(wheel.axle).normalized(), Units::toPhysics(wheel.restLength),
                   Units::toPhysics(wheel.radius), toBullet(tuning_), wheel.front);
    // Stored even when null, so that skins_ keeps one entry per wheel and moveWheels can index it.
    skins_.push_back(wheel.skin);
    return car_->getNumWheels() - 1;
}

std::size_t Vehicle::wheelCount() const { return std::size_t(car_->getNumWheels()); }

// Bullet guards wheel indexes with asserts only, so the public per-wheel methods ask here first.
bool Vehicle::valid(int wheel) const { return wheel >= 0 && wheel < car_->getNumWheels(); }

void Vehicle::setEngineForce(int wheel, float force)
{
    if (valid(wheel) && std::isfinite(force)) car_->applyEngineForce(force, wheel);
}

void Vehicle::setBrake(int wheel, float brake)
{
    if (valid(wheel) && std::isfinite(brake)) car_->setBrake(brake, wheel);
}

void Vehicle::setSteering(int wheel, float radians)
{
    if (valid(wheel) && std::isfinite(radians)) car_->setSteeringValue(radians, wheel);
}

void Vehicle::setDamping(int wheel, float relaxation, float compression)
{
    // Both values are checked before either is written, so a bad one leaves the pair as it was.
    if (!valid(wheel) || !std::isfinite(relaxation) || !std::isfinite(compression)) return;
    car_->getWheelInfo(wheel).m_wheelsDampingRelaxation = relaxation;
    car_->getWheelInfo(wheel).m_wheelsDampingCompression = compression;
}

void Vehicle::setRollInfluence(int wheel, float influence)
{
    if (valid(wheel) && std::isfinite(influence)) car_->getWheelInfo(wheel).m_rollInfluence = influence;
}

void Vehicle::setSuspensionRestLength(int wheel, float length)
{
    // Written straight into the wheel, where Bullet reads it at the next ray cast.
    if (valid(wheel) && std::isfinite(length) && length >= 0)
        car_->getWheelInfo(wheel).m_suspensionRestLength1 = Units::toPhysics(length);
}

float Vehicle::engineForce(int wheel) const
{
    return valid(wheel) ? float(car_->getWheelInfo(wheel).m_engineForce) : 0;
}

float Vehicle::brake(int wheel) const { return valid(wheel) ? float(car_->getWheelInfo(wheel).m_brake) : 0; }

float Vehicle::steering(int wheel) const { return valid(wheel) ? float(car_->getWheelInfo(wheel).m_steering) : 0; }

float Vehicle::radius(int wheel) const
{
    return valid(wheel) ? Units::toDisplay(car_->getWheelInfo(wheel).m_wheelsRadius) : 0;
}

float Vehicle::suspensionRestLength(int wheel) const
{
    return valid(wheel) ? Units::toDisplay(car_->getWheelInfo(wheel).m_suspensionRestLength1) : 0;
}

glm::vec3 Vehicle::connection(int wheel) const
{
    return valid(wheel) ? Units::toDisplay(car_->getWheelInfo(wheel).m_chassisConnectionPointCS) : glm::vec3(0);
}

bool Vehicle::touchesGround(int wheel) const
{
    return valid(wheel) && car_->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

Pose Vehicle::wheelPose(int wheel) const
{
    // Without a living chassis even a valid wheel gives the default pose at the origin, because
    // the car's transforms no longer follow anything.
    if (!valid(wheel) || !chassisAlive()) return chassisAlive() ? chassis_->pose() : Pose{};
    const btTransform& transform = car_->getWheelInfo(wheel).m_worldTransform;
    return {Units::toDisplay(transform.getOrigin()), Rotation::toDegrees(transform.getBasis())};
}

void Vehicle::moveWheels()
{
    if (!inWorld_) return;
    for (int i = 0; i < car_->getNumWheels(); ++i) {
        // Bullet places the wheels before it moves the chassis; place them where it ended.
        // That clears the ground contact the step found, so it is kept.
        btWheelInfo& info = car_->getWheelInfo(i);
        const bool inContact = info.m_raycastInfo.m_isInContact;
        // false takes the chassis transform itself and not the interpolated one of its motion
        // state.
        car_->updateWheelTransform(i, false);
        info.m_raycastInfo.m_isInContact = inContact;
        // A wheel without a skin has still been placed, so wheelPose stays current for it.
        if (Skin* skin = skins_[std::size_t(i)]) skin->applyPose(wheelPose(i));
    }
}

}  // namespace torvane::physics
