#pragma once

#include <optional>
#include <vector>

#include "platform/display2d/DisplayObject.hpp"

namespace torvane::display2d {

// A container: draws its children in order, the last one on top, and hit-tests them top first.
class Sprite : public DisplayObject {
public:
    ~Sprite() override;

    // Takes the child from its current parent first; a child already here moves to the top.
    void addChild(const DisplayObjectPtr& child);
    void addChildAt(const DisplayObjectPtr& child, std::size_t index);
    void removeChild(const DisplayObject& child);
    // Children are detached, not destroyed: whoever else holds them keeps them.
    void removeChildren();
    const std::vector<DisplayObjectPtr>& children() const { return children_; }
    std::size_t numChildren() const { return children_.size(); }

    // A rectangle of own coordinates outside which nothing of the sprite is drawn or touched;
    // its bounds end there too. Turned with the sprite, the clip is the turned rectangle's
    // bounding box; a clip inside another clip keeps only what both hold.
    const std::optional<Bounds>& clipRect() const { return clip_; }
    void setClipRect(std::optional<Bounds> rect) { clip_ = rect; }

    Bounds localBounds() const override;
    std::shared_ptr<DisplayObject> hitTest(glm::dvec2 local) override;
    void render(Painter& painter, const glm::dmat3& parentMatrix, double parentAlpha) override;

private:
    Bounds childBounds() const;

    std::vector<DisplayObjectPtr> children_;
    std::optional<Bounds> clip_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace torvane::display2d
