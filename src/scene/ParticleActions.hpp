#pragma once

#include <string>

#include "engine/OrderedMap.hpp"

namespace torvane {

// Kinds of action of the GPU particle system, each the variant that gives every particle of a
// system the same values. A kind, not an action: an action is made from it.
enum class ParticleActionKind {
    Velocity,
    RotateToCamera,
    Billboard,
    AutoRotate,
    ScaleByLife,
    ScaleByTime,
    Accelerate,
    BezierCurve,
    BrokenLine,
    ColorTextureByLife,
    UvDrift,
    UvLinearEase,
    UvSequenceByTime,
    UvSequenceByLife,
    ColorChangeByLife,
    ColorChangeByVelocity,
    ColorFlicker,
    FogByDistance,
};

// The particle actions the system knows, by display name, in the order an editor lists them.
class ParticleActions {
public:
    ParticleActions();

    // None for a name outside the table.
    const ParticleActionKind* find(const std::string& displayName) const { return actions_.find(displayName); }
    std::size_t size() const { return actions_.size(); }
    auto begin() const { return actions_.begin(); }
    auto end() const { return actions_.end(); }

private:
    OrderedMap<std::string, ParticleActionKind> actions_;
};

}  // namespace torvane
