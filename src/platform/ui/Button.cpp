/*
 * Keeps a button's look and its touch state in step. Setters that change the label, icon or size
 * end in layout(), which places the parts from the current fields. Touches reach onTouch through
 * the listener added in the constructor; it drives the pressed colour and runs the callbacks.
 * Enabling and disabling changes alpha and releases the press, but leaves the layout alone.
 */
#include "platform/ui/Button.hpp"

#include <algorithm>

#include "platform/display2d/TouchEvent.hpp"

namespace torvane::ui {

using display2d::TouchPhase;

// The theme is held by reference and read again on later layouts and colour changes, so it must
// outlive the button.
Button::Button(const Theme& theme)
    : theme_(theme),
      background_(std::make_shared<display2d::Quad>(theme.buttonWidth, theme.buttonHeight, theme.buttonColour)),
      label_(std::make_shared<display2d::TextField>(theme.buttonWidth, theme.buttonHeight)), width_(theme.buttonWidth),
      height_(theme.buttonHeight)
{
    label_->setFontName(theme.fontName);
    label_->setFontSize(theme.fontSize);
    label_->setColour(theme.textColour);
    label_->setAlign(raster::TextAlign::Center);
    label_->setWordWrap(false);
    addChild(background_);
    addChild(label_);
    addTouchListener([this](display2d::TouchEvent& event) { onTouch(event); });
    layout();
}

void Button::setLabel(std::string label)
{
    label_->setText(std::move(label));
    layout();
}

// A null icon just removes the old one, and layout() then gives the label the full width.
void Button::setDefaultIcon(display2d::DisplayObjectPtr icon)
{
    if (icon_) {
        icon_->removeFromParent();
    }
    icon_ = std::move(icon);
    if (icon_) {
        addChild(icon_);
    }
    layout();
}

void Button::setIsEnabled(bool enabled)
{
    enabled_ = enabled;
    // Releases the pressed look at once, without calling onPressChange.
    if (!enabled) {
        setPressed(false);
    }
    setAlpha(enabled ? 1.0 : theme_.disabledAlpha);
}

void Button::setSize(double width, double height)
{
    width_ = width;
    height_ = height;
    layout();
}

std::shared_ptr<display2d::DisplayObject> Button::hitTest(glm::dvec2 local)
{
    if (!visible() || !touchable()) {
        return nullptr;
    }
    return localBounds().contains(local.x, local.y) ? shared_from_this() : nullptr;
}

void Button::layout()
{
    background_->setSize(width_, height_);
    const bool hasLabel = !label_->text().empty();
    double textLeft = 0;
    // With width 200, gap 10 and an icon 30 wide, a labelled button puts the icon at 10 and the
    // text box at 40, 160 wide. Without a label the icon sits at (200 - 30) / 2 = 85.
    if (icon_) {
        const double iconWidth = icon_->width();
        const double iconX = hasLabel ? theme_.buttonGap : (width_ - iconWidth) / 2;
        icon_->setPosition(iconX, (height_ - icon_->height()) / 2);
        textLeft = hasLabel ? iconX + iconWidth : 0;
    }
    label_->setVisible(hasLabel);
    label_->setBoxSize(std::max(0.0, width_ - textLeft), height_);
    // One line of type sits in the middle of the button.
    label_->setPosition(textLeft, std::max(0.0, (height_ - theme_.fontSize * 1.3) / 2));
}

void Button::setPressed(bool pressed)
{
    if (pressed_ == pressed) {
        return;
    }
    pressed_ = pressed;
    background_->setColour(pressed ? theme_.buttonPressedColour : theme_.buttonColour);
}

void Button::onTouch(display2d::TouchEvent& event)
{
    const auto touch = event.getTouch(*this);
    if (!touch) {
        return;
    }
    if (!enabled_) {
        setPressed(false);
        return;
    }
    switch (touch->phase) {
    case TouchPhase::Began:
    case TouchPhase::Moved:
        setPressed(true);
        if (onPressChange) onPressChange(true);
        break;
    case TouchPhase::Ended: {
        setPressed(false);
        // The release is reported before the trigger, and also when the finger lifts outside the
        // button.
        if (onPressChange) onPressChange(false);
        const glm::dvec2 local = globalToLocal({touch->globalX, touch->globalY});
        if (localBounds().contains(local.x, local.y) && onTriggered) {
            // A copy: the handler may replace or release what it runs from.
            auto handler = onTriggered;
            handler();
        }
        break;
    }
    default: break;
    }
}

}  // namespace torvane::ui
