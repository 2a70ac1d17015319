#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/physics/Collider.hpp"

class btKinematicCharacterController;
class btPairCachingGhostObject;

namespace torvane::physics {

// A walking character: Bullet's kinematic controller moving a ghost object, which detects
// contacts without being pushed. Its shape must be convex (box, sphere, capsule, cone,
// cylinder). Its shape and place are display units; what moves it is physics units, as a
// project gives it (Units): the walk direction is a displacement per fixed step, the jump
// speed units per second and the step height units. It falls at three times the world's
// gravity, as Bullet's own character model does.
class CharacterController : public Collider {
public:
    // What a character climbs without jumping.
    static constexpr float kStepHeight = 0.1f;
    static constexpr float kGravityFactor = 3.0f;

    // Null without a shape, with a shape that is not convex or a non-finite step height.
    static std::unique_ptr<CharacterController> create(PhysicsWorld& world, std::shared_ptr<Shape> shape,
                                                       float stepHeight = kStepHeight);
    ~CharacterController() override;

    void addToWorld() override;
    void removeFromWorld() override;
    bool moves() const override { return true; }
    float touchGap() const override;

    // Moves the character there at once, skin included.
    void setPosition(const glm::vec3& position) override;
    void warp(const glm::vec3& position) { setPosition(position); }

    // Replaces the displacement of every fixed step; zero stands still.
    void setWalkDirection(const glm::vec3& displacementPerStep);
    glm::vec3 walkDirection() const { return walk_; }

    // Upwards.
    void setJumpSpeed(float speed);
    float jumpSpeed() const;
    // Only from the ground: a jump in the air does nothing. True when it jumped.
    bool jump();
    bool onGround() const;

    void setStepHeight(float height);
    float stepHeight() const;

    btKinematicCharacterController& controller() { return *controller_; }

private:
    CharacterController(PhysicsWorld& world, std::shared_ptr<Shape> shape,
                        std::unique_ptr<btPairCachingGhostObject> ghost, float stepHeight);

    btPairCachingGhostObject* ghost_;
    std::unique_ptr<btKinematicCharacterController> controller_;
    glm::vec3 walk_{0.0f};
};

}  // namespace torvane::physics
