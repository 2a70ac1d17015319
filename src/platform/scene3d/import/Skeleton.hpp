#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

namespace torvane::scene3d {

// The joints of a skinned model in their bind pose. Parents come before their children, so a
// pose is built in one pass.
class Skeleton {
public:
    struct Joint {
        std::string name;
        int parent = -1;
        glm::mat4 bindLocal{1.0f};     // joint to parent joint
        glm::mat4 parentGlobal{1.0f};  // what lies above a root joint in the file
        glm::mat4 inverseBind{1.0f};   // model to joint space in the bind pose
    };

    std::vector<Joint>& joints() { return joints_; }
    const std::vector<Joint>& joints() const { return joints_; }
    std::size_t numJoints() const { return joints_.size(); }
    std::optional<std::size_t> jointIndex(const std::string& name) const;

    std::shared_ptr<Skeleton> clone() const { return std::make_shared<Skeleton>(*this); }

private:
    std::vector<Joint> joints_;
};

}  // namespace torvane::scene3d
