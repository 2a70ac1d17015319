/*
 * Stores animation states by name in an ordered map, so the names are listed in sorted order.
 */
#include "platform/scene3d/import/SkeletonAnimationSet.hpp"

namespace torvane::scene3d {

void SkeletonAnimationSet::addAnimation(const std::string& name, std::shared_ptr<SkeletonAnimationState> state)
{
    // A null state is ignored, so null from `animation` can only mean an unknown name.
    if (state) states_[name] = std::move(state);
}

std::shared_ptr<SkeletonAnimationState> SkeletonAnimationSet::animation(const std::string& name) const
{
    auto it = states_.find(name);
    return it == states_.end() ? nullptr : it->second;
}

std::vector<std::string> SkeletonAnimationSet::animationNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, state] : states_) names.push_back(name);
    return names;
}

}  // namespace torvane::scene3d
