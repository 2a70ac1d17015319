#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

class btBroadphaseInterface;
class btCollisionObject;
class btCollisionDispatcher;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;

namespace torvane::physics {

class Collider;
class Vehicle;

// The dynamics world: a dynamic-tree broadphase, gravity (0, -10, 0) in physics units, and
// fixed sub-steps of 1/60 s. Every step ends by moving the skins of the bodies that are awake,
// then reporting contacts and ray hits, so handlers see the world at rest and may add, move or
// destroy objects. A pair of objects is reported once, when it begins touching; again only
// after it has parted (or one of them has left the world). Resting bodies fall asleep as
// Bullet's do and a sleeping pair keeps touching, so rest costs neither reports nor steps.
// Objects may outlive the world: they are then simply out of any world.
class PhysicsWorld {
public:
    static constexpr int kMaxSubSteps = 3;
    static constexpr double kFixedStep = 1.0 / 60.0;
    // Physics units per second squared, as every body starts with.
    static constexpr glm::vec3 kGravity{0.0f, -10.0f, 0.0f};
    // Points closer than this (display units) count as touching.
    static constexpr float kTouchDistance = 0.5f;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Advances by the elapsed seconds in at most kMaxSubSteps fixed steps (time beyond that is
    // dropped) and reports. A non-finite or negative time steps nothing but still reports.
    // Returns the number of fixed steps taken.
    int step(double elapsedSeconds);

    std::size_t objectCount() const { return colliders_.size(); }
    // Whether the two touch now, as of the last step (sleeping pairs included).
    bool touching(const Collider& a, const Collider& b) const;
    // How many objects the given one touches now.
    std::size_t touchCount(const Collider& collider) const;
    // Wakes every body whose bounds meet the object's (slightly widened): what rested on or
    // against an object that goes or moves without waking by itself.
    void wakeAround(const btCollisionObject& object);
    // Whether the object was made over this world and still exists.
    bool owns(const Collider& collider) const;

    btDiscreteDynamicsWorld& native() { return *world_; }

private:
    friend class Collider;
    friend class Vehicle;

    std::uint64_t enlist(Collider& collider);
    void delist(std::uint64_t id);
    std::uint64_t enlist(Vehicle& vehicle);
    void delist(const Vehicle& vehicle);
    Collider* find(std::uint64_t id) const;
    std::uint64_t idOf(const Collider& collider) const;
    void moveSkins();
    void report();
    // The object left the world: a later touch is a new one.
    void forgetTouches(std::uint64_t id);

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btGhostPairCallback> ghostPairs_;
    std::unique_ptr<btConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    // Every live object made over this world, by an id never used twice, so reports reach
    // only objects that still exist.
    std::map<std::uint64_t, Collider*> colliders_;
    std::map<std::uint64_t, Vehicle*> vehicles_;
    // A pair touching at the last report: ids (lower first) and their Bullet objects.
    struct Touch {
        std::uint64_t first;
        std::uint64_t second;
        const btCollisionObject* a;
        const btCollisionObject* b;
        bool operator<(const Touch& o) const { return first < o.first || (first == o.first && second < o.second); }
        bool operator==(const Touch& o) const { return first == o.first && second == o.second; }
    };
    // Sorted by ids; an object that goes takes its pairs with it.
    std::vector<Touch> touching_;
    std::vector<Touch> now_;
    // Ids of the objects that carry rays, so a step does not visit every object for them.
    std::set<std::uint64_t> casters_;
    std::uint64_t nextId_ = 1;
    // Bumped whenever an object comes or goes, so a report can tell whether the pointers it
    // holds are still good without looking each one up again.
    std::uint64_t changes_ = 0;
};

}  // namespace torvane::physics
