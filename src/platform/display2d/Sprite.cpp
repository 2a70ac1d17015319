/*
 * Keeps a tree of shared children whose parent_ pointers lead back without owning. Each change to
 * the list sets the child's parent_ along with it, and removal tells the child only after it is
 * detached. Drawing passes matrix and alpha down the tree, while hit tests carry a point down
 * through inverted matrices. Both walk a copy of the list, so children may come or go meanwhile.
 */
#include "platform/display2d/Sprite.hpp"

#include <algorithm>
#include <limits>

#include "platform/display2d/Painter.hpp"

namespace torvane::display2d {

// Children held elsewhere outlive the sprite and must not keep a pointer to it.
Sprite::~Sprite() { removeChildren(); }

void Sprite::addChild(const DisplayObjectPtr& child) { addChildAt(child, children_.size()); }

void Sprite::addChildAt(const DisplayObjectPtr& child, std::size_t index)
{
    // Adding a sprite to itself or to something it contains would close a loop in the tree.
    if (!child || child.get() == this || child->contains(*this)) {
        return;
    }
    const DisplayObjectPtr keep = child;  // the old parent may hold the only reference
    // A move within the sprite skips the removal notice, since the child never really leaves.
    if (child->parent_ == this) {
        std::erase(children_, child);
    } else {
        child->removeFromParent();
    }
    // Clamped after the removal, as the list may have shrunk: moving A to the top of [A, B, C]
    // asks for index 3, finds two left and inserts at 2, giving [B, C, A].
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
}

void Sprite::removeChild(const DisplayObject& child)
{
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const DisplayObjectPtr& c) { return c.get() == &child; });
    if (it == children_.end()) {
        return;
    }
    // Keeps the child alive through its notice when the list held the last reference.
    const DisplayObjectPtr keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
    keep->onRemovedFromParent();
}

void Sprite::removeChildren()
{
    // The list is emptied and all parents are cleared before the first notice, so no callback sees
    // a half-detached family.
    std::vector<DisplayObjectPtr> old;
    old.swap(children_);
    for (const DisplayObjectPtr& child : old) {
        child->parent_ = nullptr;
    }
    for (const DisplayObjectPtr& child : old) {
        child->onRemovedFromParent();
    }
}

Bounds Sprite::localBounds() const
{
    if (children_.empty()) {
        return {};
    }
    if (clip_) {
        const Bounds content = childBounds();
        // The overlap of content and clip: content 0..100 with a clip of 80..120 gives x 80 and
        // width 20. Without overlap the size is zero.
        const double x0 = std::max(content.x, clip_->x), y0 = std::max(content.y, clip_->y);
        const double x1 = std::min(content.x + content.width, clip_->x + clip_->width);
        const double y1 = std::min(content.y + content.height, clip_->y + clip_->height);
        return x1 > x0 && y1 > y0 ? Bounds{x0, y0, x1 - x0, y1 - y0} : Bounds{x0, y0, 0, 0};
    }
    return childBounds();
}

Bounds Sprite::childBounds() const
{
    // Starts inside out so that the first child sets all four edges; with no children the result
    // would be meaningless, which is why localBounds checks first.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const DisplayObjectPtr& child : children_) {
        const Bounds b = child->bounds();
        minX = std::min(minX, b.x);
        minY = std::min(minY, b.y);
        maxX = std::max(maxX, b.x + b.width);
        maxY = std::max(maxY, b.y + b.height);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::shared_ptr<DisplayObject> Sprite::hitTest(glm::dvec2 local)
{
    if (!visible() || !touchable() || (clip_ && !clip_->contains(local.x, local.y))) {
        return nullptr;
    }
    // Copied: a child may leave while we look.
    const std::vector<DisplayObjectPtr> kids = children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        // The point arrives in the sprite's own space and is taken into the child's. Only children
        // can answer, so a gap between them is no hit.
        const glm::dvec3 p = glm::inverse((*it)->transformationMatrix()) * glm::dvec3(local, 1.0);
        if (auto hit = (*it)->hitTest({p.x, p.y})) {
            return hit;
        }
    }
    return nullptr;
}

void Sprite::render(Painter& painter, const glm::dmat3& parentMatrix, double parentAlpha)
{
    if (!visible() || alpha() <= 0) {
        return;
    }
    const glm::dmat3 m = parentMatrix * transformationMatrix();
    // Fades multiply down the tree: 0.5 inside 0.5 draws at 0.25.
    const double a = parentAlpha * alpha();
    if (clip_) {
        painter.pushClip(m, clip_->x, clip_->y, clip_->width, clip_->height);
    }
    for (const DisplayObjectPtr& child : std::vector<DisplayObjectPtr>(children_)) {
        child->render(painter, m, a);
    }
    if (clip_) {
        painter.popClip();
    }
}

}  // namespace torvane::display2d
