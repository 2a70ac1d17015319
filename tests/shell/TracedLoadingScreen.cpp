/*
 * Keeps a loading screen's visibility, background alpha and bar fill without drawing, and logs
 * only real changes between shown and hidden.
 */
#include "shell/TracedLoadingScreen.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace torvane {
namespace {

// NaN is caught first because std::clamp would return it unchanged. Otherwise 0 becomes 0.05 and
// 1.5 becomes 1.
double bounded(double percent)
{
    return std::isnan(percent) ? TracedLoadingScreen::minPercent
                               : std::clamp(percent, TracedLoadingScreen::minPercent, 1.0);
}

}  // namespace

void TracedLoadingScreen::Show(double backgroundAlpha, double percent)
{
    backgroundAlpha_ = backgroundAlpha;
    if (!visible_) {
        // A fresh show may start the bar lower than before; while visible it only rises.
        percent_ = bounded(percent);
        visible_ = true;
        spdlog::info("loading screen shown");
    } else {
        setPercent(percent);
    }
}

void TracedLoadingScreen::Hide()
{
    if (visible_) {
        spdlog::info("loading screen hidden");
    }
    visible_ = false;
}

void TracedLoadingScreen::setPercent(double percent) { percent_ = std::max(percent_, bounded(percent)); }

}  // namespace torvane
