/*
 * Passes the loading-screen calls on to the overlay's screen and traces when it appears or goes.
 * Visibility is checked before the call, so repeating Show or Hide in the same state logs nothing.
 */
#include "shell/PlayerLoadingScreen.hpp"

#include <spdlog/spdlog.h>

#include "overlay/SimplePlayerLoading.hpp"

namespace torvane {

void PlayerLoadingScreen::Show(double backgroundAlpha, double percent)
{
    if (!screen_.visible()) {
        spdlog::debug("loading screen shown");
    }
    screen_.Show(backgroundAlpha, percent);
}

void PlayerLoadingScreen::Hide()
{
    if (screen_.visible()) {
        spdlog::debug("loading screen hidden");
    }
    screen_.Hide();
}

bool PlayerLoadingScreen::visible() const { return screen_.visible(); }

double PlayerLoadingScreen::percent() const { return screen_.percent(); }

void PlayerLoadingScreen::setPercent(double percent) { screen_.setPercent(percent); }

}  // namespace torvane
