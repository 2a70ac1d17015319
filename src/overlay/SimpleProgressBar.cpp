/*
 * Builds the bar once from three stacked quads and afterwards only resizes the top one, the fill,
 * as progress changes.
 */
#include "overlay/SimpleProgressBar.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

double SimpleProgressBar::xPos = 0;
double SimpleProgressBar::yPos = 0;

namespace {
constexpr double kOutline = 4;
}  // namespace

SimpleProgressBar::SimpleProgressBar(double barWidth, double borderSize) : barWidth_(barWidth), borderSize_(borderSize)
{
    const raster::Rgba white{255, 255, 255, 255};
    const raster::Rgba black{0, 0, 0, 255};
    // Later children cover earlier ones. At the default size a 512 by 44 white box lies under a
    // 504 by 36 black one, leaving a 4 pixel frame; the fill starts at 6, so 2 pixels of black
    // show around it.
    sprite_->addChild(std::make_shared<display2d::Quad>(totalWidth(), totalHeight(), white));
    auto inside = std::make_shared<display2d::Quad>(totalWidth() - 2 * kOutline, totalHeight() - 2 * kOutline, black);
    inside->setPosition(kOutline, kOutline);
    sprite_->addChild(inside);
    fill_ = std::make_shared<display2d::Quad>(0, kBarHeight, white);
    fill_->setPosition(borderSize_, borderSize_);
    sprite_->addChild(fill_);
}

void SimpleProgressBar::Update(double percent)
{
    // NaN and infinities leave the last fill as it was. With a 500 wide bar, 0.25 gives 125 and
    // 1.5 is cut to 500.
    if (!std::isfinite(percent)) {
        return;
    }
    // The fill is cut to the bar, as its mask does.
    fill_->setSize(std::clamp(barWidth_ * percent, 0.0, barWidth_), kBarHeight);
}

}  // namespace torvane
