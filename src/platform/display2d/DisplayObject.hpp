#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

namespace torvane::display2d {

class Painter;
class Sprite;
class Stage2D;
class TouchEvent;

// An axis-aligned rectangle in some object's coordinates.
struct Bounds {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// A node of a layer's display tree: placement (position, scale, rotation in radians about the
// pivot), alpha, visibility and touch listeners. Nodes are shared; a parent holds its children,
// a child knows its parent only by pointer, cleared when it is taken out.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    using TouchListener = std::function<void(TouchEvent&)>;
    using ListenerId = std::uint64_t;

    DisplayObject() = default;
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double x) { x_ = x; }
    void setY(double y) { y_ = y; }
    void setPosition(double x, double y)
    {
        x_ = x;
        y_ = y;
    }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double s) { scaleX_ = s; }
    void setScaleY(double s) { scaleY_ = s; }
    double rotation() const { return rotation_; }
    // Radians; kept in -pi..pi.
    void setRotation(double radians);
    double pivotX() const { return pivotX_; }
    double pivotY() const { return pivotY_; }
    void setPivot(double x, double y)
    {
        pivotX_ = x;
        pivotY_ = y;
    }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool touchable() const { return touchable_; }
    void setTouchable(bool touchable) { touchable_ = touchable; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // The extent in own coordinates, before the object's own placement.
    virtual Bounds localBounds() const { return {}; }
    // The extent in the parent's coordinates.
    Bounds bounds() const;
    double width() const { return bounds().width; }
    double height() const { return bounds().height; }
    // Scales the object so that its extent in the parent has this size.
    void setWidth(double width);
    void setHeight(double height);

    // Own coordinates to the parent's.
    glm::dmat3 transformationMatrix() const;
    // Own coordinates to the stage's (the root's parent space).
    glm::dmat3 globalMatrix() const;
    glm::dvec2 localToGlobal(glm::dvec2 local) const;
    glm::dvec2 globalToLocal(glm::dvec2 global) const;

    // The topmost touchable, visible object at a point in own coordinates, or null.
    virtual std::shared_ptr<DisplayObject> hitTest(glm::dvec2 local);

    Sprite* parent() const { return parent_; }
    void removeFromParent();
    // True for this object and anything inside it.
    bool contains(const DisplayObject& other) const;
    // The root's stage, or null while the object is on no stage.
    Stage2D* stage() const;

    ListenerId addTouchListener(TouchListener fn);
    void removeTouchListener(ListenerId id);
    void removeTouchListeners() { listeners_.clear(); }
    bool hasTouchListeners() const { return !listeners_.empty(); }
    // Calls the listeners attached now; one removed by an earlier listener is skipped.
    void dispatchTouch(TouchEvent& event);

    virtual void render(Painter& painter, const glm::dmat3& parentMatrix, double parentAlpha);

protected:
    // Called after the object has been taken out of its parent (moved, removed or the parent
    // destroyed).
    virtual void onRemovedFromParent() {}
    // What the object itself draws under `matrix` (own coordinates to the stage's).
    virtual void draw(Painter& /*painter*/, const glm::dmat3& /*matrix*/, double /*alpha*/) {}

private:
    friend class Sprite;
    friend class Stage2D;

    double x_ = 0, y_ = 0;
    double scaleX_ = 1, scaleY_ = 1;
    double rotation_ = 0;
    double pivotX_ = 0, pivotY_ = 0;
    double alpha_ = 1;
    bool visible_ = true;
    bool touchable_ = true;
    std::string name_;
    Sprite* parent_ = nullptr;
    Stage2D* stage_ = nullptr;  // set on a stage's root only

    struct Listener {
        ListenerId id;
        std::shared_ptr<TouchListener> fn;
    };
    std::vector<Listener> listeners_;
    ListenerId nextListener_ = 1;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace torvane::display2d
