/*
 * Passes each playback command on to all animators of one model, so that a model whose parts have
 * separate skeletons is driven like a single one.
 */
#include "scene/ModelLoaderAnimator.hpp"

#include <algorithm>

#include "platform/scene3d/import/SkeletonAnimationState.hpp"

namespace torvane {

std::vector<std::string> ModelLoaderAnimator::stateNames() const
{
    std::vector<std::string> names;
    for (const auto& animator : animators_) {
        const auto& set = animator->animationSet();
        if (!set) continue;
        // Sets with {idle, walk} and {walk, run} give idle, walk, run.
        for (const std::string& name : set->animationNames())
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

void ModelLoaderAnimator::play(const std::string& state)
{
    for (const auto& animator : animators_) {
        // Only an animator that accepts the state is wound back to its start; the time of the
        // others is not touched.
        if (animator->play(state)) {
            animator->setAnimationTimeMs(0);
        }
    }
}

void ModelLoaderAnimator::stop()
{
    for (const auto& animator : animators_) animator->stop();
}

void ModelLoaderAnimator::setPlaybackSpeed(double speed)
{
    for (const auto& animator : animators_) animator->setPlaybackSpeed(speed);
}

void ModelLoaderAnimator::setRootMotion(bool on)
{
    for (const auto& animator : animators_) animator->setUpdatePosition(on);
}

// A state loaded later joins every animator that lacks it.
void ModelLoaderAnimator::addState(const std::shared_ptr<scene3d::SkeletonAnimationState>& state)
{
    // The name is the key in each set, so a state without one cannot be added.
    if (!state || state->name().empty()) return;
    for (const auto& animator : animators_) {
        const auto& set = animator->animationSet();
        // A state already there under that name is kept. The sets that take the new one share the
        // same object.
        if (set && !set->hasAnimation(state->name())) {
            set->addAnimation(state->name(), state);
        }
    }
}

}  // namespace torvane
