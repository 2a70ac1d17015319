/*
 * Ties a display tree to a clock, touch input and a painter. Input is converted to logical units
 * and queued by handleInput, then worked through in advanceTime, which moves the juggler
 * afterwards. Drawing is separate: render opens the painter, walks the tree from the root and
 * closes it again. The viewport serves both input and drawing, so a touch lands on what is shown
 * there.
 */
#include "platform/display2d/Stage2D.hpp"

#include <exception>
#include <variant>

namespace torvane::display2d {

// root_ is declared before touches_, so it exists when touches_ is built on it.
Stage2D::Stage2D(double logicalWidth, double logicalHeight)
    : root_(std::make_shared<Sprite>()), touches_(*root_), width_(logicalWidth), height_(logicalHeight)
{
    root_->stage_ = this;
}

// The root may be held elsewhere through rootPtr and outlive the stage, so its pointer back is
// cleared.
Stage2D::~Stage2D() { root_->stage_ = nullptr; }

void Stage2D::setLogicalSize(double width, double height)
{
    // A size that is not positive is ignored and the old one stays.
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
    }
}

void Stage2D::setTouchEnabled(bool enabled)
{
    touchEnabled_ = enabled;
    if (!enabled) {
        touches_.cancel();
        // Otherwise motion after input is enabled again would count as a drag with no button held.
        mouseDown_ = false;
    }
}

glm::dvec2 Stage2D::toLogical(double px, double py) const
{
    // Without a viewport, pixels pass through unchanged, with no division by zero.
    if (viewport_.width <= 0 || viewport_.height <= 0) {
        return {px, py};
    }
    // With a viewport at x 100, 400 wide, and a logical width of 800, pixel 300 becomes (300 -
    // 100) * 800 / 400 = 400.
    return {(px - viewport_.x) * width_ / viewport_.width, (py - viewport_.y) * height_ / viewport_.height};
}

void Stage2D::handleInput(const app::InputEvent& event)
{
    if (!touchEnabled_) {
        return;
    }
    if (const auto* b = std::get_if<app::PointerButtonEvent>(&event)) {
        if (b->button != app::PointerButton::Primary) {
            return;
        }
        const glm::dvec2 p = toLogical(b->x, b->y);
        // Remembered because motion events are told apart as drag or hover by it alone.
        mouseDown_ = b->down;
        touches_.enqueue(Touch::kMouseId, b->down ? TouchPhase::Began : TouchPhase::Ended, p.x, p.y);
    } else if (const auto* m = std::get_if<app::PointerMotionEvent>(&event)) {
        const glm::dvec2 p = toLogical(m->x, m->y);
        touches_.enqueue(Touch::kMouseId, mouseDown_ ? TouchPhase::Moved : TouchPhase::Hover, p.x, p.y);
    } else if (const auto* t = std::get_if<app::TouchEvent>(&event)) {
        const glm::dvec2 p = toLogical(t->x, t->y);
        TouchPhase phase = TouchPhase::Moved;
        switch (t->phase) {
        case app::TouchPhase::Down: phase = TouchPhase::Began; break;
        case app::TouchPhase::Move: phase = TouchPhase::Moved; break;
        // A cancelled finger ends its touch just as a lifted one does.
        case app::TouchPhase::Up:
        case app::TouchPhase::Cancel: phase = TouchPhase::Ended; break;
        }
        // Finger ids are never negative: the mouse keeps its own.
        touches_.enqueue(t->fingerId < 0 ? -2 - t->fingerId : t->fingerId, phase, p.x, p.y);
    }
}

void Stage2D::advanceTime(double seconds)
{
    // A throwing touch listener neither stops the clock nor loses the other touches.
    std::exception_ptr error;
    try {
        touches_.advance();
    } catch (...) {
        error = std::current_exception();
    }
    juggler_.advanceTime(seconds);
    // Rethrown only once the clock has moved, so the caller still learns of the failure.
    if (error) {
        std::rethrow_exception(error);
    }
}

void Stage2D::render(gfx::Device& device)
{
    ViewRect v = viewport_;
    // An unset viewport means the whole surface.
    if (v.width <= 0 || v.height <= 0) {
        v = {0, 0, device.surfaceWidth(), device.surfaceHeight()};
    }
    // GL counts rows from the bottom.
    const gfx::Rect gl{v.x, device.surfaceHeight() - v.y - v.height, v.width, v.height};
    // The rectangle is now in GL rows: on a surface 600 high, a view at y 50 and 200 high starts
    // at 600 - 50 - 200 = 350.
    painter_.begin(device, gl, width_, height_);
    root_->render(painter_, glm::dmat3(1.0), 1.0);
    painter_.end();
}

}  // namespace torvane::display2d
