#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display2d/Image.hpp"
#include "platform/display2d/Quad.hpp"
#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/TextField.hpp"
#include "platform/ui/Theme.hpp"

namespace torvane::ui {

// A push button with a label, an icon or both. It triggers on a tap released over it: a touch
// that began on it and ends outside does nothing, so a finger can slide off to change its mind.
class Button : public display2d::Sprite {
public:
    explicit Button(const Theme& theme = Theme::mobile());

    const std::string& label() const { return label_->text(); }
    void setLabel(std::string label);
    // Shown left of the label, or alone and centred when there is no label.
    void setDefaultIcon(display2d::DisplayObjectPtr icon);
    const display2d::DisplayObjectPtr& defaultIcon() const { return icon_; }

    bool isEnabled() const { return enabled_; }
    void setIsEnabled(bool enabled);
    // From a touch begin on the button until that touch ends.
    bool isPressed() const { return pressed_; }

    double buttonWidth() const { return width_; }
    double buttonHeight() const { return height_; }
    void setSize(double width, double height);

    // Runs when the button is triggered.
    std::function<void()> onTriggered;
    // Runs on each begin, move and end of the touch that pressed it.
    std::function<void(bool pressed)> onPressChange;

    display2d::Bounds localBounds() const override { return {0, 0, width_, height_}; }
    // The whole button is one target: its label and icon never take a touch of their own.
    std::shared_ptr<display2d::DisplayObject> hitTest(glm::dvec2 local) override;

private:
    void layout();
    void onTouch(display2d::TouchEvent& event);
    void setPressed(bool pressed);

    const Theme& theme_;
    std::shared_ptr<display2d::Quad> background_;
    std::shared_ptr<display2d::TextField> label_;
    display2d::DisplayObjectPtr icon_;
    double width_, height_;
    bool enabled_ = true;
    bool pressed_ = false;
};

}  // namespace torvane::ui
