/*
 * Draws a button as two stacked images, a box below and a label above, each rendered to a new
 * texture when its inputs change. drawLabel measures the label's visible pixels and positions it
 * from the current box size, so it has to run after any change of that size. setFontSize is the
 * one call that resizes the box; a tap that ends on the button runs onClick.
 */
#include "online/CustomButton.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display2d/TouchEvent.hpp"
#include "platform/raster/TextPainter.hpp"
#include "platform/raster/VectorPainter.hpp"

namespace torvane {

namespace {

raster::TextStyle labelStyle(double size, bool glow)
{
    raster::TextStyle style;
    style.family = "Arial";
    style.size = size;
    style.colour = {255, 255, 255, 255};
    if (glow) style.glow = raster::Glow{{0, 0, 0, 255}, 6, 6, 2, 1};
    return style;
}

}  // namespace

CustomButton::CustomButton()
{
    box_ = std::make_shared<display2d::Image>(nullptr);
    text_ = std::make_shared<display2d::Image>(nullptr);
    text_->setTouchable(false);
    addChild(box_);
    addChild(text_);
    addTouchListener([this](display2d::TouchEvent& event) {
        if (event.getTouch(*this, display2d::TouchPhase::Ended)) {
            // Stopped before the hook runs, so listeners further up do not also handle the tap.
            event.stopPropagation();
            if (onClick) onClick();
        }
    });
    drawBox();
}

void CustomButton::setRoundness(double roundness)
{
    roundness_ = roundness;
    drawBox();
}

void CustomButton::setLabel(const std::string& label)
{
    label_ = label;
    drawLabel();
}

void CustomButton::setFontSize(double size)
{
    fontSize_ = size;
    // The first pass only serves to measure the ink: 60 by 15 pixels give a box of 100 by 35. The
    // label is drawn again at the end because this pass centred it on the old box.
    drawLabel();
    buttonWidth_ = inkWidth_ + 40;
    buttonHeight_ = inkHeight_ + 20;
    drawBox();
    drawLabel();
}

void CustomButton::drawBox()
{
    const int w = std::max(1, static_cast<int>(std::ceil(buttonWidth_)));
    const int h = std::max(1, static_cast<int>(std::ceil(buttonHeight_)));
    // The extra pixel leaves room for the outline, which straddles the right and bottom edges.
    raster::Picture picture(w + 1, h + 1);
    {
        raster::VectorPainter painter(picture);
        painter.lineStyle(1, 0x777777, 0.5);
        painter.beginFill(0xFFFFFF, 0.5);
        painter.drawRoundRect(0, 0, buttonWidth_, buttonHeight_, roundness_);
        painter.endFill();
    }
    box_->setTexture(std::make_shared<gfx::Texture>(std::move(picture)));
}

void CustomButton::drawLabel()
{
    raster::Picture picture = raster::TextPainter::render(label_, labelStyle(fontSize_, true));
    // The ink box: the label's own pixels drawn without their glow.
    const raster::Picture plain = raster::TextPainter::render(label_, labelStyle(fontSize_, false));
    // Starts inverted, so the first inked pixel sets all four limits, and maxX stays -1 if there
    // is none.
    int minX = plain.width(), minY = plain.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y).a != 0) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // An empty or blank label counts as 0 by 0, for which setFontSize makes a box of 40 by 20.
    if (maxX < 0) {
        inkWidth_ = inkHeight_ = inkX_ = inkY_ = 0;
    } else {
        inkWidth_ = maxX - minX + 1;
        inkHeight_ = maxY - minY + 1;
        inkX_ = minX;
        inkY_ = minY;
    }
    // The glowing picture is the plain one with a margin on every side.
    const int marginX = (picture.width() - plain.width()) / 2;
    const int marginY = (picture.height() - plain.height()) / 2;
    text_->setTexture(std::make_shared<gfx::Texture>(std::move(picture)));
    // Centres the ink, not the picture. In a box 100 wide, ink 41 wide belongs at round(29.5) =
    // 30; if it starts at column 2 of the plain picture and the glow margin is 6, the image goes
    // to 30 - 2 - 6 = 22.
    text_->setPosition(std::round((buttonWidth_ - inkWidth_) / 2) - inkX_ - marginX,
                       std::round((buttonHeight_ - inkHeight_) / 2) - inkY_ - marginY);
}

}  // namespace torvane
