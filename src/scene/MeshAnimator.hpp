#pragma once

#include <memory>
#include <string>
#include <vector>

namespace torvane {

namespace scene3d {
class SkeletonAnimationState;
}

// The skeleton animator a loaded model hands its mesh: a set of named animation states, one of
// them playing. Models implement it; the mesh only picks states by name and drives playback.
class MeshAnimator {
public:
    virtual ~MeshAnimator() = default;

    // In the set's own order.
    virtual std::vector<std::string> stateNames() const = 0;
    bool hasState(const std::string& name) const
    {
        for (const std::string& state : stateNames()) {
            if (state == name) {
                return true;
            }
        }
        return false;
    }

    // Plays the state from its first frame, also when it is the one already playing.
    virtual void play(const std::string& state) = 0;
    // Adds a loaded state under its name when the set has none of that name.
    virtual void addState(const std::shared_ptr<scene3d::SkeletonAnimationState>& /*state*/) {}
    virtual void stop() = 0;
    virtual void setPlaybackSpeed(double speed) = 0;
    // Whether the root bone's travel moves the mesh (skeleton animators only).
    virtual void setRootMotion(bool on) = 0;
};

}  // namespace torvane
