/*
 * Scrolls a text field behind a clip rectangle by moving the field up. The field grows with its
 * text, and its height less the box height is the furthest position. Touches run through onTouch,
 * which works out the new position and hands it to scrollTo, where position_ and the field's y
 * change together. scrollTo takes a position as given, so limits are the caller's business.
 */
#include "platform/ui/ScrollText.hpp"

#include <algorithm>

#include "platform/display2d/TouchEvent.hpp"

namespace torvane::ui {

using display2d::TouchPhase;

ScrollText::ScrollText(double width, double height, const Theme& theme)
    : field_(std::make_shared<display2d::TextField>(width, height)), width_(width), height_(height)
{
    field_->setFontName(theme.fontName);
    field_->setFontSize(theme.fontSize);
    field_->setColour(theme.textColour);
    field_->setWordWrap(true);
    field_->setAutoHeight(true);
    // Touches belong to the whole box through hitTest, not to the field inside it.
    field_->setTouchable(false);
    addChild(field_);
    setClipRect(display2d::Bounds{0, 0, width_, height_});
    addTouchListener([this](display2d::TouchEvent& event) { onTouch(event); });
}

void ScrollText::setSize(double width, double height)
{
    width_ = width;
    height_ = height;
    setClipRect(display2d::Bounds{0, 0, width_, height_});
    field_->setBoxSize(width, field_->boxHeight());
    scrollTo(position_);
}

// A field 500 high in a box of 200 gives 300; one shorter than the box gives 0.
double ScrollText::maxVerticalScrollPosition() const { return std::max(0.0, field_->boxHeight() - height_); }

bool ScrollText::canScroll() const
{
    switch (policy_) {
    case ScrollPolicy::On: return true;
    case ScrollPolicy::Off: return false;
    case ScrollPolicy::Auto: break;
    }
    return maxVerticalScrollPosition() > 0;
}

std::shared_ptr<display2d::DisplayObject> ScrollText::hitTest(glm::dvec2 local)
{
    if (!visible() || !touchable()) {
        return nullptr;
    }
    return localBounds().contains(local.x, local.y) ? shared_from_this() : nullptr;
}

void ScrollText::scrollTo(double position)
{
    position_ = position;
    field_->setY(-position_);
}

void ScrollText::onTouch(display2d::TouchEvent& event)
{
    const auto touch = event.getTouch(*this);
    if (!touch || !canScroll()) {
        return;
    }
    const double maxPosition = maxVerticalScrollPosition();
    switch (touch->phase) {
    case TouchPhase::Began: dragLastY_ = touch->globalY; break;
    case TouchPhase::Moved:
        if (dragLastY_) {
            // A finger going up makes the delta positive and so raises the position.
            double delta = *dragLastY_ - touch->globalY;
            dragLastY_ = touch->globalY;
            const double next = position_ + delta;
            // At 290 of at most 300, a pull of 30 would reach 320: elastic edges halve the whole
            // step and stop at 305, fixed ones at 300.
            if (next < 0 || next > maxPosition) {
                if (!elastic_) {
                    scrollTo(std::clamp(next, 0.0, maxPosition));
                    break;
                }
                delta /= 2;
            }
            scrollTo(position_ + delta);
        }
        break;
    case TouchPhase::Ended:
        // Without a last y, a later move does nothing until a new touch begins.
        dragLastY_.reset();
        scrollTo(std::clamp(position_, 0.0, maxPosition));
        break;
    default: break;
    }
}

}  // namespace torvane::ui
