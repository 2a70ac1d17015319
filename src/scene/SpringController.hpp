#pragma once

#include <glm/vec3.hpp>

#include "scene/ControllerBase.hpp"

namespace torvane {

// Pulls the entity towards an offset in the target's own axes on a damped spring, one step per
// frame, looking at the target.
class SpringController : public ControllerBase {
public:
    using ControllerBase::ControllerBase;
    void update() override;

    glm::vec3 positionOffset{0.0f, 500.0f, -1000.0f};
    double stiffness = 1;
    double damping = 4;
    double mass = 40;

    const glm::vec3& velocity() const { return velocity_; }

private:
    glm::vec3 velocity_{0.0f};
};

}  // namespace torvane
