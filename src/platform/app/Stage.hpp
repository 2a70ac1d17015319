#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/app/DeviceProfile.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/Input.hpp"
#include "platform/app/InputTranslator.hpp"

struct SDL_Window;

namespace torvane::app {

struct StageOptions {
    int width = 1280;
    int height = 720;
    int frameRate = 60;                        // clamped to 30..60
    std::uint32_t backgroundColor = 0x000000;  // 0xRRGGBB
    bool vsync = false;
    bool fullScreen = false;
    bool resizable = true;
    std::string title = "Torvane";
};

class StageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The app's one window with its OpenGL ES 3.0 context, or the offscreen stage when SDL runs with
// the offscreen video driver (headless). Reads SDL's events for the event loop: input goes to
// `input()`, a size change updates the stage and is delivered as a ResizeEvent, closing the
// window quits the loop.
class Stage {
public:
    // Initialises SDL video; throws StageError when no window or context can be had.
    static std::unique_ptr<Stage> create(const StageOptions& options = {});
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    bool headless() const { return headless_; }
    SDL_Window* window() const { return window_; }

    int frameRate() const { return frameRate_; }
    void setFrameRate(int frameRate);
    std::uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::uint32_t rgb) { backgroundColor_ = rgb & 0xFFFFFFu; }
    // False when the driver refused; the flag then stays as it was.
    bool setVsync(bool on);
    bool vsync() const { return vsync_; }
    void setFullScreen(bool on);
    bool fullScreen() const { return fullScreen_; }
    // The window is hidden or minimized; the attached loop shows no frames meanwhile.
    bool hidden() const { return hidden_; }
    // Hides the pointer and reports relative motion only.
    void setMouseLock(bool on);
    bool mouseLock() const { return mouseLock_; }
    void setSize(int width, int height);
    // Typed text arrives as TextEvents only while this is on; on a phone it also shows the
    // on-screen keyboard. Off at start, so keys alone drive the game.
    void setTextInput(bool on);
    bool textInput() const { return textInput_; }

    void makeCurrent();
    // Shows the frame drawn into the back buffer.
    void swap();

    Input& input() { return input_; }
    DeviceProfile& profile() { return profile_; }

    // Makes the loop read this stage's events, pace frames at its rate and quit on close.
    // Either may be destroyed first: a loop that outlives its stage just stops reading events.
    void attach(EventLoop& loop);
    // Replaces the default reaction to a window close (quitting the attached loop).
    void setCloseHandler(std::function<void()> fn) { closeHandler_ = std::move(fn); }
    // Reads pending SDL events, waiting at most `maxWaitMs` for the first.
    void pumpEvents(double maxWaitMs);

private:
    Stage() : translator_(profile_) {}
    void handle(const void* sdlEvent);
    void refreshSize();
    void openAccelerometer();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    void* accelerometer_ = nullptr;
    bool headless_ = false;
    int width_ = 0, height_ = 0;
    int frameRate_ = 60;
    std::uint32_t backgroundColor_ = 0;
    bool vsync_ = false;
    bool fullScreen_ = false;
    bool mouseLock_ = false;
    bool textInput_ = false;
    bool hidden_ = false;

    DeviceProfile profile_;
    InputTranslator translator_;
    Input input_;
    EventLoop* loop_ = nullptr;
    // The loop's pump holds this weakly, so it never calls into a destroyed stage.
    std::shared_ptr<Stage*> self_ = std::make_shared<Stage*>(this);
    std::function<void()> closeHandler_;
};

}  // namespace torvane::app
