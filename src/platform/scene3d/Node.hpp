#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/scene3d/Bounds.hpp"

namespace torvane::scene3d {

// An element of the scene graph. A parent holds its children; a child knows its parent only by
// pointer, so a node taken out of the tree lives on while its owner (a registry, a script
// object) still holds it.
//
// World convention: left-handed, Y up, +X right, forward +Z. Rotation is kept as degrees applied
// about the parent's fixed axes X, then Y, then Z (R = Rz * Ry * Rx). The local transform is
// T(position) * R * S * T(-pivot), so the pivot point is the local point that sits at position.
class Node : public std::enable_shared_from_this<Node> {
public:
    Node() = default;
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Hierarchy. Adding a node that has a parent moves it; a node is never its own ancestor.
    bool addChild(const std::shared_ptr<Node>& child);
    bool addChildAt(const std::shared_ptr<Node>& child, std::size_t index);
    bool removeChild(const Node& child);
    std::shared_ptr<Node> removeChildAt(std::size_t index);
    void removeFromParent();
    std::size_t numChildren() const { return children_.size(); }
    std::shared_ptr<Node> childAt(std::size_t index) const;
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    Node* parent() const { return parent_; }
    bool isAncestorOf(const Node& other) const;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // Transform parts. Setters ignore non-finite values.
    const glm::vec3& position() const { return position_; }
    const glm::vec3& rotation() const { return rotation_; }
    const glm::vec3& scale() const { return scale_; }
    const glm::vec3& pivot() const { return pivot_; }
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::vec3& degrees);
    void setScale(const glm::vec3& s);
    void setPivot(const glm::vec3& p);
    float x() const { return position_.x; }
    float y() const { return position_.y; }
    float z() const { return position_.z; }
    void setX(float v);
    void setY(float v);
    void setZ(float v);
    float rotationX() const { return rotation_.x; }
    float rotationY() const { return rotation_.y; }
    float rotationZ() const { return rotation_.z; }
    void setRotationX(float degrees);
    void setRotationY(float degrees);
    void setRotationZ(float degrees);
    float scaleX() const { return scale_.x; }
    float scaleY() const { return scale_.y; }
    float scaleZ() const { return scale_.z; }
    void setScaleX(float v);
    void setScaleY(float v);
    void setScaleZ(float v);

    // Local to parent.
    glm::mat4 transform() const;
    // Takes position, rotation and scale from a matrix (no shear); a non-finite matrix is ignored.
    void setTransform(const glm::mat4& m);
    // Local to scene (the root's space).
    glm::mat4 sceneTransform() const;
    glm::vec3 scenePosition() const;

    // Local axes expressed in the parent's space, unit length.
    glm::vec3 rightVector() const;
    glm::vec3 upVector() const;
    glm::vec3 forwardVector() const;

    // Moves along the node's own axes (the direction is taken through its rotation).
    void translateLocal(const glm::vec3& axis, float distance);
    // Moves along the parent's axes.
    void translate(const glm::vec3& axis, float distance);
    void moveForward(float d) { translateLocal({0, 0, 1}, d); }
    void moveBackward(float d) { translateLocal({0, 0, 1}, -d); }
    void moveRight(float d) { translateLocal({1, 0, 0}, d); }
    void moveLeft(float d) { translateLocal({1, 0, 0}, -d); }
    void moveUp(float d) { translateLocal({0, 1, 0}, d); }
    void moveDown(float d) { translateLocal({0, 1, 0}, -d); }
    // Turns about one of the node's own axes.
    void rotate(const glm::vec3& axis, float degrees);
    void pitch(float degrees) { rotate({1, 0, 0}, degrees); }
    void yaw(float degrees) { rotate({0, 1, 0}, degrees); }
    void roll(float degrees) { rotate({0, 0, 1}, degrees); }
    // Turns forward towards a point given in the parent's space.
    void lookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

    // Own bounds in local space (empty for a plain node).
    virtual Bounds bounds() const { return {}; }
    // Own bounds widened by every descendant's, all in this node's local space.
    Bounds subtreeBounds() const;

    // A copy of this node and its subtree, without a parent.
    virtual std::shared_ptr<Node> clone() const;
    // Leaves the tree and lets go of the children.
    virtual void dispose();

protected:
    // Copies the node's own state (not the hierarchy) into a fresh node of a subclass.
    void copyNodeStateTo(Node& target) const;
    void cloneChildrenInto(Node& target) const;

private:
    void detachChildren();

    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    std::string name_;
    bool visible_ = true;
    glm::vec3 position_{0.0f};
    glm::vec3 rotation_{0.0f};
    glm::vec3 scale_{1.0f};
    glm::vec3 pivot_{0.0f};
};

// Rotation matrix of Euler angles in degrees, R = Rz * Ry * Rx.
glm::mat4 rotationMatrix(const glm::vec3& degrees);
// The Euler angles in degrees of a pure rotation matrix, the inverse of rotationMatrix.
glm::vec3 eulerDegrees(const glm::mat3& rotation);

}  // namespace torvane::scene3d
