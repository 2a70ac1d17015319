#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display2d/Image.hpp"
#include "platform/display2d/Sprite.hpp"

namespace torvane {

// The video player's skip button: a rounded box, white at half alpha with a grey outline, and
// a white label with a black glow centred on it by the size of its drawn pixels. The label
// takes no pointer: a tap anywhere on the box is a click.
class CustomButton : public display2d::Sprite {
public:
    static constexpr double kWidth = 100;
    static constexpr double kHeight = 40;

    CustomButton();

    std::function<void()> onClick;

    double buttonWidth() const { return buttonWidth_; }
    double buttonHeight() const { return buttonHeight_; }
    double roundness() const { return roundness_; }
    void setRoundness(double roundness);
    const std::string& label() const { return label_; }
    // The box keeps its size; the label is centred again.
    void setLabel(const std::string& label);
    double fontSize() const { return fontSize_; }
    // Sizes the box to the label's drawn bounds plus 40 by 20.
    void setFontSize(double size);

    display2d::Bounds localBounds() const override { return {0, 0, buttonWidth_, buttonHeight_}; }

private:
    void drawBox();
    void drawLabel();

    double buttonWidth_ = kWidth;
    double buttonHeight_ = kHeight;
    double roundness_ = 10;
    std::string label_;
    double fontSize_ = 20;
    std::shared_ptr<display2d::Image> box_;
    std::shared_ptr<display2d::Image> text_;
    int inkWidth_ = 0, inkHeight_ = 0;  // drawn pixels of the label, glow left out
    int inkX_ = 0, inkY_ = 0;
};

}  // namespace torvane
