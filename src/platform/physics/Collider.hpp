#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/physics/RayHit.hpp"
#include "platform/physics/Skin.hpp"

class btCollisionObject;
class btTransform;

namespace torvane::physics {

class PhysicsWorld;
class Shape;

// What bodies and characters share: a pose, a skin, a user pointer back to the owner, rays
// attached in the object's own frame and the contact and ray-hit reports of every step.
// Positions are display units, rotations degrees. Non-finite input is ignored everywhere.
class Collider {
public:
    using ContactHandler = std::function<void(Collider& other)>;
    using RayHitHandler = std::function<void(const RayHit& hit)>;

    virtual ~Collider();
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;

    // Joining twice or leaving twice changes nothing.
    virtual void addToWorld() = 0;
    virtual void removeFromWorld() = 0;
    bool inWorld() const { return inWorld_; }

    glm::vec3 position() const;
    virtual void setPosition(const glm::vec3& position);
    glm::vec3 rotation() const;
    virtual void setRotation(const glm::vec3& degrees);
    Pose pose() const { return {position(), rotation()}; }

    // The object's own axes in the world: +X right, +Y up, +Z forward.
    glm::vec3 right() const { return turnToWorld({1, 0, 0}); }
    glm::vec3 up() const { return turnToWorld({0, 1, 0}); }
    glm::vec3 forward() const { return turnToWorld({0, 0, 1}); }
    glm::vec3 turnToWorld(const glm::vec3& local) const;

    const std::shared_ptr<Shape>& shape() const { return shape_; }

    void setSkin(Skin* skin) { skin_ = skin; }
    Skin* skin() const { return skin_; }
    // A pointer back to the owner (the script object); this layer never reads it.
    void setUser(void* user) { user_ = user; }
    void* user() const { return user_; }

    // Called after a step for every object this one begins to touch: once per touch, again
    // only after the two have parted or one has left the world.
    void setContactHandler(ContactHandler handler) { onContact_ = std::move(handler); }
    // Called after a step, once per ray that hit something, with the nearest hit.
    void setRayHitHandler(RayHitHandler handler) { onRayHit_ = std::move(handler); }
    void clearHandlers();

    // A ray from one point to another in the object's own frame (position and rotation, not
    // scale), so it moves and turns with the object. False for non-finite or equal points.
    bool addRay(const glm::vec3& from, const glm::vec3& to);
    void removeAllRays();
    std::size_t rayCount() const { return rays_.size(); }

    btCollisionObject& native() { return *object_; }
    const btCollisionObject& native() const { return *object_; }

    // Whether steps move it, so its skin follows.
    virtual bool moves() const = 0;
    // How far apart (display units) it may stay from what it touches: a character keeps a
    // small gap to everything it stands on or walks into.
    virtual float touchGap() const { return 0; }

protected:
    Collider(PhysicsWorld& world, std::shared_ptr<Shape> shape, std::unique_ptr<btCollisionObject> object);

    // The world is gone: forget it without touching Bullet's world again.
    void worldGone();
    // Out of the world: what it touched is forgotten, so the next touch is reported.
    void leftWorld();
    void setTransform(const btTransform& transform);

    PhysicsWorld* world_;
    bool inWorld_ = false;

private:
    friend class PhysicsWorld;

    struct Ray {
        glm::vec3 from;
        glm::vec3 to;
    };

    // Kept before object_, so the shape outlives the Bullet object that points at it.
    std::shared_ptr<Shape> shape_;
    std::unique_ptr<btCollisionObject> object_;
    std::uint64_t id_ = 0;
    Skin* skin_ = nullptr;
    void* user_ = nullptr;
    ContactHandler onContact_;
    RayHitHandler onRayHit_;
    std::vector<Ray> rays_;
};

}  // namespace torvane::physics
