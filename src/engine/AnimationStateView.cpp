/*
 * Shows scripts an animation state as an object with a read-only `name`. The class table is built
 * once and shared; a view without a state has an empty name.
 */
#include "engine/AnimationStateView.hpp"

#include "platform/scene3d/import/SkeletonAnimationState.hpp"

namespace torvane {

const js::ClassTable& AnimationStateView::table()
{
    static const js::ClassTable t = js::ClassBuilder<AnimationStateView>("AnimationState")
                                        .readOnly("name", [](AnimationStateView& v) { return v.name(); })
                                        .build();
    return t;
}

std::string AnimationStateView::name() const { return state_ ? state_->name() : std::string(); }

}  // namespace torvane
