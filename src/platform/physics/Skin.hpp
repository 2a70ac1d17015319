#pragma once

#include <glm/vec3.hpp>

namespace torvane::physics {

// Where a body or character stands, in display units and degrees (X, then Y, then Z).
struct Pose {
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
};

// The shown object that a body or character moves. The scene side implements it; the world
// hands it the new pose after every step in which the object moves.
class Skin {
public:
    virtual ~Skin() = default;
    virtual void applyPose(const Pose& pose) = 0;
};

}  // namespace torvane::physics
