#include "scene/ModelLoaderAnimator.hpp"

#include "platform/scene3d/import/SkeletonAnimationState.hpp"

namespace torvane {

std::vector<std::string> ModelLoaderAnimator::stateNames() const
{
    const auto& set = animator_->animationSet();
    return set ? set->animationNames() : std::vector<std::string>{};
}

void ModelLoaderAnimator::play(const std::string& state)
{
    if (animator_->play(state)) {
        animator_->setAnimationTimeMs(0);
    }
}

void ModelLoaderAnimator::addState(const std::shared_ptr<scene3d::SkeletonAnimationState>& state)
{
    const auto& set = animator_->animationSet();
    if (set && state && !state->name().empty() && !set->hasAnimation(state->name())) {
        set->addAnimation(state->name(), state);
    }
}

}  // namespace torvane
