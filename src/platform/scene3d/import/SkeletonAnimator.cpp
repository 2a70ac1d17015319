/*
 * Advances an animation clock, poses the skeleton and deforms the bound meshes to match.
 * `computePose` fills `global_` from the active state, and `skin` turns it into one matrix per
 * joint and applies these to the targets, so the pose must be computed first. Playing, seeking and
 * running updates all go through this pair.
 */
#include "platform/scene3d/import/SkeletonAnimator.hpp"

#include <cmath>
#include <functional>

#include <glm/mat3x3.hpp>

namespace torvane::scene3d {

namespace {

// Files are right-handed; the scene is left-handed with Z mirrored.
const glm::mat4 kMirrorZ = glm::mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);

}  // namespace

SkeletonAnimator::SkeletonAnimator(std::shared_ptr<SkeletonAnimationSet> set, std::shared_ptr<Skeleton> skeleton)
    : set_(std::move(set)), skeleton_(std::move(skeleton))
{
    // Gives `globalPose` the bind pose before anything is played.
    computePose();
}

// Only collects the targets. The meshes take the pose at the next play, seek or running update.
void SkeletonAnimator::bind(Node& root)
{
    targets_.clear();
    addTargets(root);
}

void SkeletonAnimator::bind(const std::vector<std::shared_ptr<Node>>& roots)
{
    targets_.clear();
    for (const auto& root : roots)
        if (root) addTargets(*root);
}

void SkeletonAnimator::addTargets(Node& root)
{
    std::function<void(Node&)> walk = [&](Node& node) {
        if (auto* skinned = dynamic_cast<SkinnedMesh*>(&node)) {
            // Stored as a weak pointer, so the animator doesn't keep a removed mesh alive. The
            // cast just above has already proved the type.
            targets_.push_back(std::static_pointer_cast<SkinnedMesh>(skinned->shared_from_this()));
        }
        for (const auto& child : node.children()) walk(*child);
    };
    walk(root);
}

bool SkeletonAnimator::play(const std::string& name, double offsetMs)
{
    auto state = set_ ? set_->animation(name) : nullptr;
    if (!state) return false;
    if (state != active_) timeMs_ = offsetMs;  // the same animation resumes where it stopped
    active_ = std::move(state);
    activeName_ = name;
    playing_ = true;
    computePose();
    skin();
    return true;
}

void SkeletonAnimator::setAnimationTimeMs(double ms)
{
    // NaN or infinity would stay in `timeMs_` and spoil each later addition.
    if (!std::isfinite(ms)) return;
    timeMs_ = ms;
    computePose();
    skin();
}

void SkeletonAnimator::update(double clockMs)
{
    // The first update has no earlier clock value, so it adds nothing. Updates at 1000 and 1016
    // with speed 2 advance the animation by 32 ms.
    const double delta = lastClockMs_ < 0 ? 0 : clockMs - lastClockMs_;
    // Recorded even while stopped, so the time spent in a pause isn't added on resuming.
    lastClockMs_ = clockMs;
    if (!playing_ || !active_) return;
    // A clock that runs backwards is ignored, but a negative speed is allowed and plays in
    // reverse.
    if (std::isfinite(delta) && delta > 0 && std::isfinite(playbackSpeed_)) timeMs_ += delta * playbackSpeed_;
    computePose();
    skin();
}

// Relies on parents standing before their children: `global_` already holds the parent's new
// matrix when a child reads it.
void SkeletonAnimator::computePose()
{
    if (!skeleton_) return;
    const auto& joints = skeleton_->joints();
    global_.resize(joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const auto& joint = joints[i];
        const glm::mat4 local = active_ ? active_->sample(joint.name, timeMs_, joint.bindLocal) : joint.bindLocal;
        const glm::mat4 parent =
            joint.parent >= 0 ? global_[static_cast<std::size_t>(joint.parent)] : joint.parentGlobal;
        global_[i] = parent * local;
    }
}

void SkeletonAnimator::skin()
{
    if (!skeleton_) return;
    const auto& joints = skeleton_->joints();
    std::vector<glm::mat4> skinning(joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) {
        // Read from right to left: a scene vertex is mirrored back to file space, taken into the
        // joint's bind space, moved out by the current pose and mirrored again. When the pose
        // equals the bind pose, the middle two cancel and the vertex stays put.
        skinning[i] = kMirrorZ * global_[i] * joints[i].inverseBind * kMirrorZ;
    }
    // The result of `lock` is used below without a null test, so dead targets have to go first.
    std::erase_if(targets_, [](const auto& weak) { return weak.expired(); });
    const bool fitsGpu = skinning.size() <= SkinnedMesh::kMaxGpuJoints;
    for (const auto& weak : targets_) {
        auto mesh = weak.lock();
        // Here the mesh receives the matrices and its geometry is left alone. Too many joints, or
        // a mesh not set to GPU skinning, leads to the CPU path.
        if (fitsGpu && mesh->skinning() == SkinnedMesh::Skinning::Gpu) {
            mesh->setJointMatrices(skinning);
            continue;
        }
        // The matrices are emptied because the vertices written below already carry the pose.
        mesh->setJointMatrices({});
        const auto& subs = mesh->geometry()->subGeometries();
        for (std::size_t s = 0; s < subs.size() && s < mesh->skins().size(); ++s) {
            const SkinnedMesh::Skin& skin = *mesh->skins()[s];
            const std::size_t count = skin.bindPositions.size() / 3;
            std::vector<float> positions(count * 3), normals(count * 3);
            const bool hasNormals = skin.bindNormals.size() == count * 3;
            for (std::size_t v = 0; v < count; ++v) {
                const glm::vec4 p(skin.bindPositions[v * 3], skin.bindPositions[v * 3 + 1],
                                  skin.bindPositions[v * 3 + 2], 1);
                const glm::vec3 n = hasNormals ? glm::vec3(skin.bindNormals[v * 3], skin.bindNormals[v * 3 + 1],
                                                           skin.bindNormals[v * 3 + 2])
                                               : glm::vec3(0);
                glm::vec3 outP(0), outN(0);
                float total = 0;
                for (int k = 0; k < SkinnedMesh::kInfluences; ++k) {
                    const float w = skin.weights[v * SkinnedMesh::kInfluences + k];
                    const std::uint16_t j = skin.joints[v * SkinnedMesh::kInfluences + k];
                    // Skips unused slots and joint indices this skeleton doesn't have.
                    if (w <= 0 || j >= skinning.size()) continue;
                    outP += w * glm::vec3(skinning[j] * p);
                    // The 3x3 part leaves out the translation, which must not affect a direction.
                    outN += w * (glm::mat3(skinning[j]) * n);
                    total += w;
                }
                // A vertex that no joint moves would otherwise collapse to the origin.
                if (total <= 0) {
                    outP = glm::vec3(p);
                    outN = n;
                }
                const float len = glm::length(outN);
                // Blending shortens normals: half of (1, 0, 0) plus half of (0, 1, 0) has length
                // of about 0.71.
                if (len > 0) outN /= len;
                for (int c = 0; c < 3; ++c) {
                    positions[v * 3 + c] = outP[c];
                    normals[v * 3 + c] = outN[c];
                }
            }
            subs[s]->setPositions(std::move(positions));
            if (hasNormals) subs[s]->setNormals(std::move(normals));
        }
    }
}

std::shared_ptr<SkeletonAnimator> SkeletonAnimator::clone() const
{
    auto copy =
        std::make_shared<SkeletonAnimator>(set_ ? set_->clone() : nullptr, skeleton_ ? skeleton_->clone() : nullptr);
    // The cloned set shares its states, so `active_` still matches what the copy's set returns,
    // and playing the same name resumes. `lastClockMs_` isn't copied, so the copy's first update
    // adds no time.
    copy->active_ = active_;
    copy->activeName_ = activeName_;
    copy->playing_ = playing_;
    copy->updatePosition_ = updatePosition_;
    copy->playbackSpeed_ = playbackSpeed_;
    copy->timeMs_ = timeMs_;
    // The constructor posed the copy before it had an active state, so the pose is computed again.
    copy->computePose();
    return copy;
}

}  // namespace torvane::scene3d
