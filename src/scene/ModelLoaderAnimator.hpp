#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects3d/MeshAnimator.hpp"
#include "platform/scene3d/import/SkeletonAnimator.hpp"

namespace torvane {

// A loaded model's skeleton animator as the script meshes drive it: states by name, played
// from their first frame.
class ModelLoaderAnimator final : public MeshAnimator {
public:
    explicit ModelLoaderAnimator(std::shared_ptr<scene3d::SkeletonAnimator> animator) : animator_(std::move(animator)) {}

    std::vector<std::string> stateNames() const override;
    void play(const std::string& state) override;
    void addState(const std::shared_ptr<scene3d::SkeletonAnimationState>& state) override;
    void stop() override { animator_->stop(); }
    void setPlaybackSpeed(double speed) override { animator_->setPlaybackSpeed(speed); }
    void setRootMotion(bool on) override { animator_->setUpdatePosition(on); }

    const std::shared_ptr<scene3d::SkeletonAnimator>& animator() const { return animator_; }

private:
    std::shared_ptr<scene3d::SkeletonAnimator> animator_;
};

}  // namespace torvane
