#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/Skin.hpp"

namespace torvane::scene3d {
class Node;
}

namespace torvane {

// Where a body stands for an object that is drawn under parents: the object's world
// transform, its parents' included (a merge group's members count the group even while their
// own container is out of the tree). The world step hands back a world pose, which becomes
// the object's place in its parent again.
class BodyPlacement {
public:
    // A node that stands in for another's frame while it is out of the tree (a merge group's
    // member container, whose members are drawn merged under the group).
    class Frame {
    public:
        // `self` is the node that stands in; it is known as a stand-in while this lives.
        explicit Frame(const scene3d::Node& self);
        virtual ~Frame();
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        virtual const scene3d::Node* frameOwner() const = 0;

    private:
        const scene3d::Node& self_;
    };

    // The parents' transform to the scene; none when every parent leaves a place unchanged
    // (the common case, which costs no matrices).
    static std::optional<glm::mat4> parentFrame(const scene3d::Node& node);

    struct World {
        glm::vec3 position;  // the object's origin
        glm::vec3 rotation;  // degrees
        glm::vec3 scale;
    };
    // The object's world place, turn and scale.
    static World worldOf(const scene3d::Node& node);
    // The object's local place and turn for a world pose of its origin; its scale stays.
    static physics::Pose localOf(const scene3d::Node& node, const physics::Pose& world);

    // Every body of the object and below it stands where it is drawn again (its parent moved).
    static void followAll(scene3d::Node& node);
};

}  // namespace torvane
