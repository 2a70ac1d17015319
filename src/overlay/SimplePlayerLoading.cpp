/*
 * Shows, updates and fades out the loading screen. Progress is only stored when it is set; a frame
 * listener on the stage copies it to the bar while the screen is visible. Hiding starts a fade,
 * and the screen stays visible, drawn and swallowing presses until `fadeEnded` finds it fully
 * transparent. A `Show` in between stops the fade and restores full opacity. The bar's position
 * lives in statics of the progress bar, so it carries over between screens.
 */
#include "overlay/SimplePlayerLoading.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace torvane {

SimplePlayerLoading::SimplePlayerLoading(Stage& stage, double barScale)
    : stage_(stage), barScale_(barScale), fade_(stage, kFirstFadeMs)
{
    screen_.root().addChild(root_);
    root_->addChild(background_.display());
    root_->addChild(barHolder_);
    barHolder_->addChild(bar_.display());
    bar_.display()->setScaleX(barScale_);
    bar_.display()->setScaleY(barScale_);
    bar_.display()->setPosition(SimpleProgressBar::xPos, SimpleProgressBar::yPos);
    // The bar follows `percent` every frame while the screen shows.
    frameListener_ = stage_.addListener("enterFrame", [this] {
        if (visible_) {
            bar_.Update(percent_);
        }
    });
}

SimplePlayerLoading::~SimplePlayerLoading()
{
    // The frame listener and the pending timeout both capture `this`, so neither may outlive the
    // screen.
    stage_.removeListener(frameListener_);
    stage_.cancelTimeout(callbackTimer_);
}

void SimplePlayerLoading::setPercent(double value)
{
    // Progress only moves forward: at 0.5, a value of 0.3 is ignored and 2 becomes 1. NaN is
    // turned away first because it would pass the comparison.
    if (std::isnan(value) || value < percent_) {
        return;
    }
    percent_ = std::clamp(value, kMinPercent, kMaxPercent);
}

void SimplePlayerLoading::setStageSize(int width, int height)
{
    stageWidth_ = std::max(0, width);
    stageHeight_ = std::max(0, height);
    UpdatePos();
}

void SimplePlayerLoading::UpdatePos()
{
    background_.setWidth(stageWidth_);
    background_.setHeight(stageHeight_);
    // The bar's drawn size is its total size times the scale. At scale 1 it is 500 + 2 * 6 = 512
    // wide, so on a 1280 pixel stage it starts at (1280 - 512) / 2 = 384.
    SimpleProgressBar::xPos = std::round((stageWidth_ - bar_.totalWidth() * barScale_) / 2);
    // Only the first layout centres it vertically; later ones keep the bar's height.
    if (SimpleProgressBar::yPos == 0) {
        SimpleProgressBar::yPos = std::round((stageHeight_ - bar_.totalHeight() * barScale_) / 2);
    }
    bar_.display()->setPosition(SimpleProgressBar::xPos, SimpleProgressBar::yPos);
}

void SimplePlayerLoading::Show(double backgroundAlpha, double percent, std::function<void()> callback)
{
    swallowing_ = true;
    background_.display()->setAlpha(backgroundAlpha);
    // A Show during the fade-out wins: the screen stays.
    fade_.stop();
    // A screen that is already visible keeps its progress, and the `percent` passed in is ignored.
    // Only a hidden one starts over, and from then on it fades in 500 ms instead of the first
    // 1000.
    if (!visible_) {
        if (busyCursor_) {
            busyCursor_(true);
        }
        UpdatePos();
        fade_.setDuration(kFadeMs);
        visible_ = true;
        percent_ = std::isnan(percent) ? kMinPercent : std::clamp(percent, kMinPercent, kMaxPercent);
        bar_.Update(percent_);
    }
    root_->setAlpha(1);
    if (callback) {
        // At most one callback is pending: a newer one replaces it, while a `Show` without a
        // callback leaves it waiting.
        stage_.cancelTimeout(callbackTimer_);
        callbackTimer_ = stage_.setTimeout(kShowCallbackMs, [this, callback = std::move(callback)] {
            // The id is cleared before the call, since the callback may call `Show` and store a
            // new timer id that must not be overwritten.
            callbackTimer_ = 0;
            callback();
        });
    }
}

void SimplePlayerLoading::Hide()
{
    // The cursor is switched off even when the screen is already hidden.
    if (busyCursor_) {
        busyCursor_(false);
    }
    if (!visible_) {
        return;
    }
    fade_.stop();
    // The fade starts from the current opacity, so a repeated `Hide` goes on from there without a
    // jump.
    fade_.play(
        root_->alpha(), 0, [this](double a) { root_->setAlpha(a); }, [this] { fadeEnded(); });
}

void SimplePlayerLoading::fadeEnded()
{
    // The flags change before the completion callback runs, so the callback already sees the
    // screen as hidden.
    if (root_->alpha() == 0) {
        swallowing_ = false;
        visible_ = false;
    }
    if (onHideComplete_) {
        onHideComplete_();
    }
}

bool SimplePlayerLoading::swallows(const app::InputEvent& event) const
{
    if (!swallowing_ || !visible_) {
        return false;
    }
    // Only presses are taken. Releases and moves pass, so a press that began before the screen
    // appeared can still be ended below it.
    if (const auto* b = std::get_if<app::PointerButtonEvent>(&event)) {
        return b->down;
    }
    if (const auto* t = std::get_if<app::TouchEvent>(&event)) {
        return t->phase == app::TouchPhase::Down;
    }
    return false;
}

void SimplePlayerLoading::draw(gfx::Device& device)
{
    if (!visible_) {
        return;
    }
    const int w = device.surfaceWidth(), h = device.surfaceHeight();
    // The logical size equals the surface size, so one stage unit is one surface pixel.
    screen_.setLogicalSize(w, h);
    screen_.setViewport({0, 0, w, h});
    screen_.render(device);
}

}  // namespace torvane
