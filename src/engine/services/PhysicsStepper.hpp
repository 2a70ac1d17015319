#pragma once

#include "engine/GameObject.hpp"

namespace torvane {

// The rigid-body world as the engine drives it.
class PhysicsStepper {
public:
    virtual ~PhysicsStepper() = default;
    // Advances by `seconds` in whole sub-steps of `fixedStep`, at most `maxSubSteps` of them.
    virtual void step(double seconds, int maxSubSteps, double fixedStep) = 0;
    virtual void addBody(GameObject& object) = 0;
    virtual void removeBody(GameObject& object) = 0;
    // Every constraint, vehicle, character, body and collision object leaves the world.
    virtual void clear() = 0;
};

}  // namespace torvane
