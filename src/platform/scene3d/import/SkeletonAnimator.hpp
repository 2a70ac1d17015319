#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/scene3d/Animator.hpp"
#include "platform/scene3d/Node.hpp"
#include "platform/scene3d/import/Skeleton.hpp"
#include "platform/scene3d/import/SkeletonAnimationSet.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"

namespace torvane::scene3d {

// Plays the animations of a set on a skeleton and skins the bound meshes on the CPU. Time comes
// from `update` (the clock in ms), so it runs on whatever clock drives the frames.
class SkeletonAnimator : public Animator {
public:
    SkeletonAnimator(std::shared_ptr<SkeletonAnimationSet> set, std::shared_ptr<Skeleton> skeleton);

    const std::shared_ptr<SkeletonAnimationSet>& animationSet() const { return set_; }
    const std::shared_ptr<Skeleton>& skeleton() const { return skeleton_; }

    // Skins every SkinnedMesh below `root` (and `root` itself); earlier bindings are dropped.
    void bind(Node& root);
    // The same over several roots: the parts one animator of a file drives.
    void bind(const std::vector<std::shared_ptr<Node>>& roots);

    // False when the set has no such animation; the current one then goes on. Another
    // animation starts at `offsetMs`; the one already chosen resumes.
    bool play(const std::string& name, double offsetMs = 0);
    // Holds the current pose.
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    const std::string& activeAnimationName() const { return activeName_; }
    double playbackSpeed() const { return playbackSpeed_; }
    void setPlaybackSpeed(double speed) { playbackSpeed_ = speed; }
    // Root motion: when on, the root joint's travel would move the model itself; the player
    // keeps it off, so an animation moves only the joints.
    bool updatePosition() const { return updatePosition_; }
    void setUpdatePosition(bool on) { updatePosition_ = on; }
    double animationTimeMs() const { return timeMs_; }
    // Moves the playing animation to `ms` and shows that pose.
    void setAnimationTimeMs(double ms);

    void update(double clockMs) override;

    // The model-space transform of each joint in the current pose.
    const std::vector<glm::mat4>& globalPose() const { return global_; }

    // Same set and skeleton copies, no bindings: the copy binds its own model's meshes.
    std::shared_ptr<SkeletonAnimator> clone() const;

private:
    void addTargets(Node& root);
    void computePose();
    void skin();

    std::shared_ptr<SkeletonAnimationSet> set_;
    std::shared_ptr<Skeleton> skeleton_;
    std::shared_ptr<SkeletonAnimationState> active_;
    std::string activeName_;
    std::vector<std::weak_ptr<SkinnedMesh>> targets_;
    std::vector<glm::mat4> global_;
    bool playing_ = false;
    bool updatePosition_ = false;
    double playbackSpeed_ = 1.0;
    double timeMs_ = 0;
    double lastClockMs_ = -1;
};

}  // namespace torvane::scene3d
