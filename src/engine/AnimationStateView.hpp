#pragma once

#include <memory>
#include <string>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

namespace scene3d {
class SkeletonAnimationState;
}

// An animation state as the engine's animation loader hands it to a script callback (a model's
// `OnLoadAnimationComplete`): its name, and the state itself for the model that takes it.
class AnimationStateView : public js::ScriptObject {
public:
    explicit AnimationStateView(std::shared_ptr<scene3d::SkeletonAnimationState> state) : state_(std::move(state)) {}

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    const std::shared_ptr<scene3d::SkeletonAnimationState>& state() const { return state_; }
    std::string name() const;

private:
    std::shared_ptr<scene3d::SkeletonAnimationState> state_;
};

}  // namespace torvane
