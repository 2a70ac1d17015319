#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/scene3d/Node.hpp"

namespace torvane {

// A camera behaviour run once per frame by its owner: it places and turns the entity (the
// camera), most of them relative to a target. Neither entity nor target is owned: the target is
// watched, so a target removed from the game leaves the controller without one.
class ControllerBase {
public:
    explicit ControllerBase(scene3d::Node* entity) : entity_(entity) {}
    virtual ~ControllerBase() = default;

    virtual void update() = 0;

    scene3d::Node* entity() const { return entity_; }
    std::shared_ptr<scene3d::Node> lookAtObject() const { return target_.lock(); }
    void setLookAtObject(const std::shared_ptr<scene3d::Node>& target) { target_ = target; }

protected:
    // The target's place in the scene; the scene origin without a target.
    glm::vec3 targetPosition() const;
    // Puts the entity at a scene point and turns it to the target.
    void placeLookingAtTarget(const glm::vec3& position);

private:
    scene3d::Node* entity_;
    std::weak_ptr<scene3d::Node> target_;
};

// Angles move a share of the way to their wanted value each frame: 1 / (steps + 1). Counts of 0
// or less (a very slow frame rate) jump straight to the wanted value.
double smoothTowards(double current, double wanted, double steps);

}  // namespace torvane
