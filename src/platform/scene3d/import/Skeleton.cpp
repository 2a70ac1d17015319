/*
 * Looks up a joint's index by exact name with a linear scan, where the first match wins.
 */
#include "platform/scene3d/import/Skeleton.hpp"

namespace torvane::scene3d {

std::optional<std::size_t> Skeleton::jointIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < joints_.size(); ++i) {
        if (joints_[i].name == name) return i;
    }
    return std::nullopt;
}

}  // namespace torvane::scene3d
