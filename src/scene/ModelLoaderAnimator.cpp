#include "scene/ModelLoaderAnimator.hpp"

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

}  // namespace torvane
