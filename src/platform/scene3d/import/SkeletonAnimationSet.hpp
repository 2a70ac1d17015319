#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/import/SkeletonAnimationState.hpp"

namespace torvane::scene3d {

// The named animations a skinned model can play.
class SkeletonAnimationSet {
public:
    explicit SkeletonAnimationSet(int jointsPerVertex = 3) : jointsPerVertex_(jointsPerVertex) {}

    int jointsPerVertex() const { return jointsPerVertex_; }
    // A later state under the same name replaces the earlier one.
    void addAnimation(const std::string& name, std::shared_ptr<SkeletonAnimationState> state);
    bool hasAnimation(const std::string& name) const { return states_.count(name) != 0; }
    std::shared_ptr<SkeletonAnimationState> animation(const std::string& name) const;
    std::vector<std::string> animationNames() const;

    // States are immutable once loaded, so copies share them.
    std::shared_ptr<SkeletonAnimationSet> clone() const { return std::make_shared<SkeletonAnimationSet>(*this); }

private:
    int jointsPerVertex_;
    std::map<std::string, std::shared_ptr<SkeletonAnimationState>> states_;
};

}  // namespace torvane::scene3d
