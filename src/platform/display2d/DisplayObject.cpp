/*
 * Places a node in its parent's space and carries points, bounds, touches and drawing through that
 * placement. The matrix is computed from the fields on each call, so setters have nothing to
 * invalidate. Global conversions, the stage lookup and the containment test climb the parent
 * pointers, while rendering receives the parent's matrix and alpha from its caller.
 */
#include "platform/display2d/DisplayObject.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/mat3x3.hpp>

#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/display2d/TouchEvent.hpp"

namespace torvane::display2d {

DisplayObject::~DisplayObject() = default;

void DisplayObject::setRotation(double radians)
{
    // An infinite or NaN angle would turn the whole matrix into NaN, so the old rotation is kept.
    if (!std::isfinite(radians)) {
        return;
    }
    // remainder rounds to the nearest whole turn, so 3*pi/2 becomes -pi/2.
    radians = std::remainder(radians, 2 * std::numbers::pi);
    rotation_ = radians;
}

void DisplayObject::setAlpha(double alpha)
{
    // clamp would let NaN through, since its comparisons are false for NaN; infinities clamp to 0
    // or 1.
    if (!std::isnan(alpha)) {
        alpha_ = std::clamp(alpha, 0.0, 1.0);
    }
}

glm::dmat3 DisplayObject::transformationMatrix() const
{
    // Column-major: translate * rotate * scale * (-pivot).
    const double c = std::cos(rotation_), s = std::sin(rotation_);
    // (a, b) is where the local x axis goes and (cc, d) where the y axis goes.
    const double a = c * scaleX_, b = s * scaleX_;
    const double cc = -s * scaleY_, d = c * scaleY_;
    // Chosen so that the pivot lands on (x_, y_). With x_ 100, pivotX_ 10, scale 2 and no
    // rotation, tx is 80, and local x 10 maps to 2 * 10 + 80 = 100.
    const double tx = x_ - (a * pivotX_ + cc * pivotY_);
    const double ty = y_ - (b * pivotX_ + d * pivotY_);
    return glm::dmat3(a, b, 0, cc, d, 0, tx, ty, 1);
}

glm::dmat3 DisplayObject::globalMatrix() const
{
    glm::dmat3 m = transformationMatrix();
    for (const DisplayObject* p = parent_; p; p = p->parent_) {
        // Each ancestor multiplies from the left, so a point passes through the innermost
        // placement first.
        m = p->transformationMatrix() * m;
    }
    return m;
}

glm::dvec2 DisplayObject::localToGlobal(glm::dvec2 local) const
{
    const glm::dvec3 g = globalMatrix() * glm::dvec3(local, 1.0);
    return {g.x, g.y};
}

glm::dvec2 DisplayObject::globalToLocal(glm::dvec2 global) const
{
    // Needs a non-zero scale on every node up to the root; otherwise the matrix has no inverse.
    const glm::dvec3 l = glm::inverse(globalMatrix()) * glm::dvec3(global, 1.0);
    return {l.x, l.y};
}

Bounds DisplayObject::bounds() const
{
    const Bounds local = localBounds();
    const glm::dmat3 m = transformationMatrix();
    // Rotation can make any corner the extreme one, so all four are mapped. A 10 by 20 box turned
    // a quarter gives bounds of 20 by 10.
    const std::array<glm::dvec2, 4> corners{glm::dvec2{local.x, local.y},
                                            {local.x + local.width, local.y},
                                            {local.x, local.y + local.height},
                                            {local.x + local.width, local.y + local.height}};
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const glm::dvec2& c : corners) {
        const glm::dvec3 p = m * glm::dvec3(c, 1.0);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void DisplayObject::setWidth(double width)
{
    const double current = localBounds().width;
    // The new scale comes from the unscaled extent and replaces the old one: local width 50 and
    // width 100 give 2. An empty object keeps its scale, as there is nothing to divide by.
    if (current > 0 && std::isfinite(width)) {
        scaleX_ = width / current;
    }
}

void DisplayObject::setHeight(double height)
{
    const double current = localBounds().height;
    if (current > 0 && std::isfinite(height)) {
        scaleY_ = height / current;
    }
}

std::shared_ptr<DisplayObject> DisplayObject::hitTest(glm::dvec2 local)
{
    if (!visible_ || !touchable_) {
        return nullptr;
    }
    // shared_from_this requires that a shared_ptr already owns the object. The default empty
    // bounds contain no point, so such an object is never hit.
    return localBounds().contains(local.x, local.y) ? shared_from_this() : nullptr;
}

void DisplayObject::removeFromParent()
{
    if (parent_) {
        parent_->removeChild(*this);
    }
}

bool DisplayObject::contains(const DisplayObject& other) const
{
    // Climbing from `other` costs its depth rather than a search of the whole subtree.
    for (const DisplayObject* p = &other; p; p = p->parent_) {
        if (p == this) {
            return true;
        }
    }
    return false;
}

Stage2D* DisplayObject::stage() const
{
    const DisplayObject* root = this;
    while (root->parent_) {
        root = root->parent_;
    }
    return root->stage_;
}

DisplayObject::ListenerId DisplayObject::addTouchListener(TouchListener fn)
{
    // Ids are not reused, so a stale id cannot remove a later listener.
    const ListenerId id = nextListener_++;
    listeners_.push_back({id, std::make_shared<TouchListener>(std::move(fn))});
    return id;
}

void DisplayObject::removeTouchListener(ListenerId id)
{
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void DisplayObject::dispatchTouch(TouchEvent& event)
{
    // Listeners may add or remove listeners while they run, so the loop walks a copy; one added
    // now waits for the next event. The copy shares each function, which keeps a listener that
    // removes itself alive until it returns.
    const std::vector<Listener> attached = listeners_;
    for (const Listener& l : attached) {
        const bool stillThere =
            std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& now) { return now.id == l.id; });
        if (stillThere) {
            (*l.fn)(event);
        }
    }
}

void DisplayObject::render(Painter& painter, const glm::dmat3& parentMatrix, double parentAlpha)
{
    // Alphas multiply down the tree, so 0.5 inside 0.5 draws at 0.25, and a zero here leaves
    // nothing to draw.
    if (!visible_ || alpha_ <= 0) {
        return;
    }
    draw(painter, parentMatrix * transformationMatrix(), parentAlpha * alpha_);
}

}  // namespace torvane::display2d
