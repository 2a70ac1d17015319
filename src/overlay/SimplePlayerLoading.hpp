#pragma once

#include <functional>
#include <memory>

#include "engine/Stage.hpp"
#include "overlay/ColorRect.hpp"
#include "overlay/Fade.hpp"
#include "overlay/SimpleProgressBar.hpp"
#include "platform/app/InputEvents.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/gfx/Device.hpp"
#include "script/CodeRunner.hpp"

namespace torvane {

// The player's full-screen loading screen: a black background and a progress bar in the
// middle, above the 3D view and every overlay layer, in native stage pixels. It keeps its own
// 2D stage and timing, so it shows and fades while the engine skips its frames (code blocks
// running): the shell draws it last into every frame, also the frames the engine skips.
class SimplePlayerLoading final : public CodeRunner::LoadingScreen {
public:
    static constexpr double kMinPercent = 0.05;
    static constexpr double kMaxPercent = 1.0;
    static constexpr double kFirstFadeMs = 1000;
    static constexpr double kFadeMs = 500;
    static constexpr double kShowCallbackMs = 100;

    SimplePlayerLoading(Stage& stage, double barScale = 1);
    ~SimplePlayerLoading() override;
    SimplePlayerLoading(const SimplePlayerLoading&) = delete;
    SimplePlayerLoading& operator=(const SimplePlayerLoading&) = delete;

    double percent() const override { return percent_; }
    // Never lower; kept within 0.05..1.
    void setPercent(double value) override;
    // `callback` runs a tenth of a second later.
    void Show(double backgroundAlpha, double percent, std::function<void()> callback);
    void Show(double backgroundAlpha, double percent) override { Show(backgroundAlpha, percent, {}); }
    void Show(double backgroundAlpha = 1) { Show(backgroundAlpha, 1, {}); }
    void Hide() override;
    bool visible() const { return visible_; }
    double alpha() const { return root_->alpha(); }
    double fadeDuration() const { return fade_.duration(); }
    void setOnHideComplete(std::function<void()> fn) { onHideComplete_ = std::move(fn); }
    // The shell's busy cursor, on while the screen shows.
    void setBusyCursorFunc(std::function<void(bool)> fn) { busyCursor_ = std::move(fn); }

    // The native stage's size in pixels; lays the screen out again.
    void setStageSize(int width, int height);
    void UpdatePos();
    const SimpleProgressBar& bar() const { return bar_; }
    const ColorRect& background() const { return background_; }

    // True when the screen takes this event for itself: a press while it is visible.
    bool swallows(const app::InputEvent& event) const;
    bool swallowing() const { return swallowing_; }

    // Draws the screen over the whole surface when visible; never clears or presents.
    void draw(gfx::Device& device);

private:
    void fadeEnded();

    Stage& stage_;
    double barScale_;
    double percent_ = 0;
    bool visible_ = true;
    bool swallowing_ = true;  // installed as the shell puts the screen on the stage
    int stageWidth_ = 0, stageHeight_ = 0;
    display2d::Stage2D screen_{1, 1};
    std::shared_ptr<display2d::Sprite> root_ = std::make_shared<display2d::Sprite>();
    ColorRect background_;
    std::shared_ptr<display2d::Sprite> barHolder_ = std::make_shared<display2d::Sprite>();
    SimpleProgressBar bar_;
    Fade fade_;
    std::function<void()> onHideComplete_;
    std::function<void(bool)> busyCursor_;
    Stage::ListenerId frameListener_ = 0;
    Stage::TimerId callbackTimer_ = 0;
};

}  // namespace torvane
