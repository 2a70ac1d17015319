#include "platform/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/BulletMemory.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Units.hpp"
#include "platform/physics/Vehicle.hpp"

namespace torvane::physics {

namespace {

// The nearest hit along a ray, never the object that casts it.
class NearestHit : public btCollisionWorld::ClosestRayResultCallback {
public:
    NearestHit(const btVector3& from, const btVector3& to, const btCollisionObject* caster)
        : ClosestRayResultCallback(from, to), caster_(caster)
    {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return proxy->m_clientObject != caster_ && ClosestRayResultCallback::needsCollision(proxy);
    }

private:
    const btCollisionObject* caster_;
};

struct PendingHit {
    std::uint64_t caster;
    std::uint64_t other;
    RayHit hit;
};

Collider* owner(const btCollisionObject* object) { return static_cast<Collider*>(object->getUserPointer()); }

}  // namespace

PhysicsWorld::PhysicsWorld()
    : configuration_((BulletMemory::install(), std::make_unique<btDefaultCollisionConfiguration>())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()), ghostPairs_(std::make_unique<btGhostPairCallback>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get()))
{
    // Ghost objects keep their own list of overlaps; the character controller reads it.
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairs_.get());
    world_->setGravity(Units::toBullet(kGravity));
    // Characters sweep their shape with this tolerance; Bullet's default sinks them by it.
    world_->getDispatchInfo().m_allowedCcdPenetration = btScalar(0.0001);
}

PhysicsWorld::~PhysicsWorld()
{
    for (auto& [id, vehicle] : vehicles_) {
        vehicle->removeFromWorld();
        vehicle->worldGone();
    }
    for (auto& [id, collider] : colliders_) {
        collider->removeFromWorld();
        collider->worldGone();
    }
}

std::uint64_t PhysicsWorld::enlist(Collider& collider)
{
    const std::uint64_t id = nextId_++;
    colliders_.emplace(id, &collider);
    ++changes_;
    return id;
}

void PhysicsWorld::delist(std::uint64_t id)
{
    colliders_.erase(id);
    casters_.erase(id);
    forgetTouches(id);
    ++changes_;
}

namespace {

struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override
    {
        if (auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject); object && !object->isStaticObject())
            object->activate(true);
        return true;
    }
};

}  // namespace

void PhysicsWorld::wakeAround(const btCollisionObject& object)
{
    btVector3 low, high;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
    const btVector3 margin(Units::toPhysics(kTouchDistance * 4), Units::toPhysics(kTouchDistance * 4),
                           Units::toPhysics(kTouchDistance * 4));
    Waker waker;
    broadphase_->aabbTest(low - margin, high + margin, waker);
}

void PhysicsWorld::forgetTouches(std::uint64_t id)
{
    std::erase_if(touching_, [id](const Touch& touch) { return touch.first == id || touch.second == id; });
}

bool PhysicsWorld::touching(const Collider& a, const Collider& b) const
{
    const auto [first, second] = std::minmax(a.id_, b.id_);
    return owns(a) && owns(b) &&
           std::binary_search(touching_.begin(), touching_.end(), Touch{first, second, nullptr, nullptr});
}

std::size_t PhysicsWorld::touchCount(const Collider& collider) const
{
    if (!owns(collider)) return 0;
    return std::size_t(std::count_if(touching_.begin(), touching_.end(), [id = collider.id_](const Touch& touch) {
        return touch.first == id || touch.second == id;
    }));
}

std::uint64_t PhysicsWorld::enlist(Vehicle& vehicle)
{
    const std::uint64_t id = nextId_++;
    vehicles_.emplace(id, &vehicle);
    return id;
}

void PhysicsWorld::delist(const Vehicle& vehicle) { vehicles_.erase(vehicle.id_); }

bool PhysicsWorld::owns(const Collider& collider) const { return find(collider.id_) == &collider; }

std::uint64_t PhysicsWorld::idOf(const Collider& collider) const { return collider.id_; }

Collider* PhysicsWorld::find(std::uint64_t id) const
{
    const auto found = colliders_.find(id);
    return found == colliders_.end() ? nullptr : found->second;
}

int PhysicsWorld::step(double elapsedSeconds)
{
    // A vehicle whose chassis is gone must not reach it in the step.
    for (auto& [id, vehicle] : vehicles_)
        if (vehicle->inWorld() && !vehicle->chassisAlive()) vehicle->removeFromWorld();
    int steps = 0;
    if (std::isfinite(elapsedSeconds) && elapsedSeconds > 0)
        // Bullet counts the steps the time was worth, not the ones it took.
        steps = std::min(world_->stepSimulation(btScalar(elapsedSeconds), kMaxSubSteps, btScalar(kFixedStep)),
                         kMaxSubSteps);
    moveSkins();
    report();
    return steps;
}

void PhysicsWorld::moveSkins()
{
    // Only what the step may have moved: Bullet's own list, without the sleeping objects. A
    // skin may reach back into the world: once an object has come or gone, the rest are
    // gathered by id and each is looked up again before use.
    const btCollisionObjectArray& objects = world_->getCollisionObjectArray();
    const std::uint64_t seen = changes_;
    int next = 0;
    for (const int n = objects.size(); next < n && changes_ == seen; ++next) {
        const btCollisionObject* object = objects[next];
        if (!object->isActive()) continue;
        Collider* collider = owner(object);
        if (collider && collider->skin() && collider->moves()) collider->skin()->applyPose(collider->pose());
    }
    if (changes_ != seen) {
        std::vector<std::uint64_t> rest;
        for (int i = next, n = objects.size(); i < n; ++i)
            if (const Collider* collider = objects[i]->isActive() ? owner(objects[i]) : nullptr)
                rest.push_back(collider->id_);
        for (const std::uint64_t id : rest)
            if (Collider* collider = find(id); collider && collider->skin() && collider->moves())
                collider->skin()->applyPose(collider->pose());
    }
    std::vector<std::uint64_t> cars;
    for (const auto& [id, vehicle] : vehicles_) cars.push_back(id);
    for (std::uint64_t id : cars)
        if (const auto found = vehicles_.find(id); found != vehicles_.end()) found->second->moveWheels();
}

void PhysicsWorld::report()
{
    // Gather everything first: the handlers may change the world they are told about.
    // A pair asleep on both sides touches as it did: Bullet leaves its contacts as they were.
    now_.clear();
    for (const Touch& touch : touching_)
        if (!touch.a->isActive() && !touch.b->isActive()) now_.push_back(touch);
    const std::size_t resting = now_.size();
    const btScalar touchDistance = Units::toPhysics(kTouchDistance);
    for (int i = 0, n = dispatcher_->getNumManifolds(); i < n; ++i) {
        const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* objectA = manifold->getBody0();
        const btCollisionObject* objectB = manifold->getBody1();
        if (!objectA->isActive() && !objectB->isActive()) continue;
        const Collider* a = owner(objectA);
        const Collider* b = owner(objectB);
        if (!a || !b || a == b) continue;
        const btScalar reach = touchDistance + Units::toPhysics(std::max(a->touchGap(), b->touchGap()));
        bool touches = false;
        for (int p = 0; p < manifold->getNumContacts() && !touches; ++p)
            touches = manifold->getContactPoint(p).getDistance() <= reach;
        if (touches)
            now_.push_back(a->id_ < b->id_ ? Touch{a->id_, b->id_, objectA, objectB}
                                           : Touch{b->id_, a->id_, objectB, objectA});
    }
    // The resting pairs are in order already.
    std::sort(now_.begin() + std::ptrdiff_t(resting), now_.end());
    std::inplace_merge(now_.begin(), now_.begin() + std::ptrdiff_t(resting), now_.end());
    now_.erase(std::unique(now_.begin(), now_.end()), now_.end());
    // A pair is told when it begins touching, in the order of the objects' ids.
    std::vector<Touch> began;
    std::set_difference(now_.begin(), now_.end(), touching_.begin(), touching_.end(), std::back_inserter(began));
    std::swap(touching_, now_);

    std::vector<PendingHit> hits;
    for (const std::uint64_t id : casters_) {
        const Collider* collider = find(id);
        if (!collider || !collider->inWorld() || collider->rays_.empty()) continue;
        const btTransform frame = collider->native().getWorldTransform();
        for (std::size_t r = 0; r < collider->rays_.size(); ++r) {
            const btVector3 from = frame * Units::toPhysics(collider->rays_[r].from);
            const btVector3 to = frame * Units::toPhysics(collider->rays_[r].to);
            NearestHit nearest(from, to, &collider->native());
            world_->rayTest(from, to, nearest);
            const Collider* other = nearest.hasHit() ? owner(nearest.m_collisionObject) : nullptr;
            if (!other) continue;
            hits.push_back({id,
                            other->id_,
                            {r, nullptr, Units::toDisplay(nearest.m_hitPointWorld),
                             Units::toGlm(nearest.m_hitNormalWorld), float(nearest.m_closestHitFraction)}});
        }
    }

    // An earlier handler may have destroyed an object or taken it out of the world (back to
    // a pool); neither is reported. Objects are looked up again only once one has come or
    // gone. Handlers are copied before the call: one may destroy its own object.
    auto present = [this](std::uint64_t id) {
        Collider* collider = find(id);
        return collider && collider->inWorld() ? collider : nullptr;
    };
    auto tell = [](Collider* receiver, Collider* other) {
        if (receiver && other && receiver->inWorld() && other->inWorld() && receiver->onContact_) {
            const Collider::ContactHandler handler = receiver->onContact_;
            handler(*other);
        }
    };
    for (const Touch& touch : began) {
        const std::uint64_t a = touch.first, b = touch.second;
        Collider* first = find(a);
        Collider* second = find(b);
        const std::uint64_t seen = changes_;
        tell(first, second);
        if (changes_ != seen) {
            first = find(a);
            second = find(b);
        }
        tell(second, first);
    }
    for (PendingHit& pending : hits) {
        Collider* caster = present(pending.caster);
        pending.hit.other = present(pending.other);
        if (caster && pending.hit.other && caster->onRayHit_) {
            const Collider::RayHitHandler handler = caster->onRayHit_;
            handler(pending.hit);
        }
    }
}

}  // namespace torvane::physics
