/*
 * Keeps a tree of nodes and turns each node's position, Euler rotation, scale and pivot into
 * matrices. Parents own their children through shared pointers, while a child points back with a
 * raw pointer that must be cleared whenever the link ends. Rotations set from a matrix, an axis or
 * a target go through eulerDegrees(), the counterpart of rotationMatrix(). Scene-space results are
 * worked out on each call by walking up the parents, so there is no cached matrix to invalidate.
 */
#include "platform/scene3d/Node.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

namespace {

bool isFiniteMatrix(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

// Builds Rz * Ry * Rx, so a vector is turned about x first, then y, then z. eulerDegrees() depends
// on this order.
glm::mat4 rotationMatrix(const glm::vec3& degrees)
{
    const glm::vec3 r = glm::radians(degrees);
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), r.z, {0, 0, 1});
    m = glm::rotate(m, r.y, {0, 1, 0});
    return glm::rotate(m, r.x, {1, 0, 0});
}

// Expects a pure rotation without scale. The angles may differ from those that built the matrix,
// as y comes from asin and stays within -90..90: (0, 120, 0) comes back with y = 60 and x and z at
// 180 or -180, which is the same rotation. The clamp stops a rounding excess above 1 from making
// asin return NaN.
glm::vec3 eulerDegrees(const glm::mat3& m)
{
    // m[col][row]. For Rz*Ry*Rx: row 2 col 0 is -sin(y).
    const float sy = std::clamp(-m[0][2], -1.0f, 1.0f);
    const float y = std::asin(sy);
    float x, z;
    if (std::fabs(sy) < 0.99999f) {
        x = std::atan2(m[1][2], m[2][2]);
        z = std::atan2(m[0][1], m[0][0]);
    } else {
        // Gimbal lock: only x - z (or x + z) is defined; keep z at 0.
        z = 0.0f;
        x = std::atan2(sy > 0 ? m[1][0] : -m[1][0], m[1][1]);
    }
    return glm::degrees(glm::vec3(x, y, z));
}

Node::~Node()
{
    // Children may live on through other references, and their raw parent pointer would dangle.
    for (auto& child : children_) child->parent_ = nullptr;
}

bool Node::isAncestorOf(const Node& other) const
{
    for (const Node* p = other.parent_; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

bool Node::addChild(const std::shared_ptr<Node>& child)
{
    // A child already here is removed before it is inserted again, so the last index is then one
    // lower.
    return child && addChildAt(child, children_.size() - (child->parent_ == this ? 1 : 0));
}

bool Node::addChildAt(const std::shared_ptr<Node>& child, std::size_t index)
{
    // Refusing the node itself and its ancestors keeps the tree free of cycles, which would make
    // the walks up the parents endless.
    if (!child || child.get() == this || child->isAncestorOf(*this)) return false;
    std::shared_ptr<Node> keep = child;  // the old parent may hold the last reference
    if (child->parent_) child->parent_->removeChild(*child);
    // The index counts after the removal above: with children A, B, C, addChildAt(A, 2) gives B,
    // C, A. Larger values append.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
    return true;
}

bool Node::removeChild(const Node& child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return false;
    (*it)->parent_ = nullptr;
    // This may destroy the child if the list held its last reference, so child must not be used
    // afterwards.
    children_.erase(it);
    return true;
}

std::shared_ptr<Node> Node::removeChildAt(std::size_t index)
{
    if (index >= children_.size()) return nullptr;
    std::shared_ptr<Node> child = children_[index];
    child->parent_ = nullptr;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    return child;
}

void Node::removeFromParent()
{
    if (parent_) parent_->removeChild(*this);
}

std::shared_ptr<Node> Node::childAt(std::size_t index) const
{
    return index < children_.size() ? children_[index] : nullptr;
}

void Node::setPosition(const glm::vec3& p)
{
    // One non-finite component rejects the whole vector, whereas the single-axis setters below
    // check just their own value.
    if (isFinite(p)) position_ = p;
}

void Node::setRotation(const glm::vec3& degrees)
{
    if (isFinite(degrees)) rotation_ = degrees;
}

void Node::setScale(const glm::vec3& s)
{
    if (isFinite(s)) scale_ = s;
}

void Node::setPivot(const glm::vec3& p)
{
    if (isFinite(p)) pivot_ = p;
}

void Node::setX(float v)
{
    if (isFinite(v)) position_.x = v;
}
void Node::setY(float v)
{
    if (isFinite(v)) position_.y = v;
}
void Node::setZ(float v)
{
    if (isFinite(v)) position_.z = v;
}
void Node::setRotationX(float v)
{
    if (isFinite(v)) rotation_.x = v;
}
void Node::setRotationY(float v)
{
    if (isFinite(v)) rotation_.y = v;
}
void Node::setRotationZ(float v)
{
    if (isFinite(v)) rotation_.z = v;
}
void Node::setScaleX(float v)
{
    if (isFinite(v)) scale_.x = v;
}
void Node::setScaleY(float v)
{
    if (isFinite(v)) scale_.y = v;
}
void Node::setScaleZ(float v)
{
    if (isFinite(v)) scale_.z = v;
}

// Composes T * R * S * T(-pivot), which puts the pivot point exactly at position_. With position x
// = 5, scale 2 and pivot x = 1, local x = 1 lands at 5 and x = 3 at (3 - 1) * 2 + 5 = 9.
glm::mat4 Node::transform() const
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position_) * rotationMatrix(rotation_);
    m = glm::scale(m, scale_);
    if (pivot_ != glm::vec3(0.0f)) m = glm::translate(m, -pivot_);
    return m;
}

void Node::setTransform(const glm::mat4& m)
{
    if (!isFiniteMatrix(m)) return;
    glm::vec3 s(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
    // A column of zero length has no direction to take a rotation from, so the node stays as it
    // was.
    if (s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f) return;
    glm::mat3 r(glm::vec3(m[0]) / s.x, glm::vec3(m[1]) / s.y, glm::vec3(m[2]) / s.z);
    // A mirrored basis keeps its handedness in the scale.
    if (glm::determinant(r) < 0.0f) {
        // Which axis was mirrored can't be told from the matrix, so x carries the sign. A pure
        // scale of (1, -2, 1) is stored as scale (-1, 2, 1) with a half turn about z.
        s.x = -s.x;
        r[0] = -r[0];
    }
    scale_ = s;
    rotation_ = eulerDegrees(r);
    // The pivot stays where it is: solve position from T * R * S * T(-pivot) = m.
    position_ = glm::vec3(m[3]) + glm::mat3(m) * pivot_;
}

glm::mat4 Node::sceneTransform() const
{
    glm::mat4 m = transform();
    // Each parent multiplies from the left, so the node's own transform applies first and the
    // root's last.
    for (const Node* p = parent_; p; p = p->parent_) m = p->transform() * m;
    return m;
}

glm::vec3 Node::scenePosition() const { return glm::vec3(sceneTransform() * glm::vec4(pivot_, 1.0f)); }

// These three are columns of the node's own rotation: unit vectors in the parent's space,
// unaffected by scale or by the parents' rotations.
glm::vec3 Node::rightVector() const { return glm::vec3(rotationMatrix(rotation_)[0]); }
glm::vec3 Node::upVector() const { return glm::vec3(rotationMatrix(rotation_)[1]); }
glm::vec3 Node::forwardVector() const { return glm::vec3(rotationMatrix(rotation_)[2]); }

void Node::translateLocal(const glm::vec3& axis, float distance)
{
    if (!isFinite(axis) || !isFinite(distance) || glm::length(axis) == 0.0f) return;
    // The axis is turned by the rotation but not scaled, so distance is in the parent's units.
    // With rotation (0, 90, 0), moving 3 along z adds 3 to the parent's x.
    setPosition(position_ + glm::mat3(rotationMatrix(rotation_)) * glm::normalize(axis) * distance);
}

void Node::translate(const glm::vec3& axis, float distance)
{
    if (!isFinite(axis) || !isFinite(distance) || glm::length(axis) == 0.0f) return;
    setPosition(position_ + glm::normalize(axis) * distance);
}

void Node::rotate(const glm::vec3& axis, float degrees)
{
    if (!isFinite(axis) || !isFinite(degrees) || glm::length(axis) == 0.0f) return;
    // Multiplying on the right makes the axis one of the node's own, already rotated, frame.
    const glm::mat4 r =
        rotationMatrix(rotation_) * glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::normalize(axis));
    setRotation(eulerDegrees(glm::mat3(r)));
}

void Node::lookAt(const glm::vec3& target, const glm::vec3& up)
{
    if (!isFinite(target) || !isFinite(up)) return;
    // The target is compared with position_, so it must be given in the parent's space.
    const glm::vec3 delta = target - position_;
    if (glm::length(delta) < 1e-6f) return;
    const glm::vec3 forward = glm::normalize(delta);
    glm::vec3 right = glm::cross(up, forward);
    if (glm::length(right) < 1e-6f) {
        // Looking straight along up: any right vector perpendicular to forward will do.
        right = glm::cross(glm::vec3(0, 0, 1), forward);
        if (glm::length(right) < 1e-6f) right = glm::vec3(1, 0, 0);
    }
    right = glm::normalize(right);
    // The cross product of two perpendicular unit vectors gives a right-handed orthonormal basis,
    // the pure rotation eulerDegrees() needs. Local +z ends up facing the target.
    const glm::vec3 trueUp = glm::cross(forward, right);
    setRotation(eulerDegrees(glm::mat3(right, trueUp, forward)));
}

Bounds Node::subtreeBounds() const
{
    Bounds b = bounds();
    // The result is in this node's local space: each child's box is brought up by the child's
    // transform, while this node's own is left to the caller.
    for (const auto& child : children_) b.extend(child->subtreeBounds().transformed(child->transform()));
    return b;
}

void Node::copyNodeStateTo(Node& target) const
{
    target.name_ = name_;
    target.visible_ = visible_;
    target.position_ = position_;
    target.rotation_ = rotation_;
    target.scale_ = scale_;
    target.pivot_ = pivot_;
}

void Node::cloneChildrenInto(Node& target) const
{
    // clone() is virtual, so a subclass that overrides it keeps its type in the copied tree.
    for (const auto& child : children_) target.addChild(child->clone());
}

std::shared_ptr<Node> Node::clone() const
{
    auto copy = std::make_shared<Node>();
    copyNodeStateTo(*copy);
    cloneChildrenInto(*copy);
    return copy;
}

void Node::detachChildren()
{
    for (auto& child : children_) child->parent_ = nullptr;
    children_.clear();
}

void Node::dispose()
{
    std::shared_ptr<Node> keep = weak_from_this().lock();  // the parent may hold the last reference
    removeFromParent();
    // Children are detached, not disposed; those referenced elsewhere live on as roots of their
    // own.
    detachChildren();
}

}  // namespace torvane::scene3d
