#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scene/MeshAnimator.hpp"
#include "platform/scene3d/import/SkeletonAnimator.hpp"

namespace torvane {

// A loaded model's skeleton animators as the script meshes drive them: states by name, played
// from their first frame. A file whose parts have animators of their own plays a state on
// every animator that has it.
class ModelLoaderAnimator final : public MeshAnimator {
public:
    explicit ModelLoaderAnimator(std::shared_ptr<scene3d::SkeletonAnimator> animator) : animators_{std::move(animator)}
    {}
    explicit ModelLoaderAnimator(std::vector<std::shared_ptr<scene3d::SkeletonAnimator>> animators)
        : animators_(std::move(animators))
    {}

    // Every animator's states in its set's order, each name once.
    std::vector<std::string> stateNames() const override;
    void play(const std::string& state) override;
    void stop() override;
    void setPlaybackSpeed(double speed) override;
    void setRootMotion(bool on) override;
    void addState(const std::shared_ptr<scene3d::SkeletonAnimationState>& state) override;

    const std::shared_ptr<scene3d::SkeletonAnimator>& animator() const { return animators_.front(); }
    const std::vector<std::shared_ptr<scene3d::SkeletonAnimator>>& animators() const { return animators_; }

private:
    std::vector<std::shared_ptr<scene3d::SkeletonAnimator>> animators_;
};

}  // namespace torvane
