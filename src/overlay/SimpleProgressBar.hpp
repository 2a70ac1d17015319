#pragma once

#include <memory>

#include "platform/display2d/Quad.hpp"
#include "platform/display2d/Sprite.hpp"

namespace torvane {

// A white-framed black box with a white fill growing from the left.
class SimpleProgressBar {
public:
    static constexpr double kBarHeight = 32;
    // Where the last layout left the bar, shared by every loading screen.
    static double xPos;
    static double yPos;

    explicit SimpleProgressBar(double barWidth = 500, double borderSize = 6);

    const std::shared_ptr<display2d::Sprite>& display() const { return sprite_; }
    double totalWidth() const { return barWidth_ + 2 * borderSize_; }
    double totalHeight() const { return kBarHeight + 2 * borderSize_; }
    double fillWidth() const { return fill_->quadWidth(); }
    // Only the fill's size changes: nothing is made per call.
    void Update(double percent = 1);

private:
    double barWidth_, borderSize_;
    std::shared_ptr<display2d::Sprite> sprite_ = std::make_shared<display2d::Sprite>();
    std::shared_ptr<display2d::Quad> fill_;
};

}  // namespace torvane
