/*
 * Opens the SDL window with its OpenGL ES context and turns SDL's event queue into calls on the
 * game's side. The attached loop calls pumpEvents, which passes each event to handle: closing and
 * visibility act on the loop, a size change goes through refreshSize, and the rest goes through
 * the translator to the input. Size, pixel scale and the translator's view of both are updated
 * together in refreshSize. All stages share one count, which decides when SDL is shut down.
 */
#include "platform/app/Stage.hpp"

#include <optional>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include "platform/app/FramePacer.hpp"

namespace torvane::app {

namespace {

// SDL is initialised once per process and shut down with the last stage.
int g_stages = 0;

}  // namespace

// Builds the stage in steps that depend on each other: hints before SDL starts, GL attributes
// before the window, the context before the swap interval. A throw on the way destroys the
// half-built stage, whose destructor skips what was not made.
std::unique_ptr<Stage> Stage::create(const StageOptions& options)
{
    // The player sees each tap once, as a touch, and each click once, as a click.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The accelerometer is read as a sensor in openAccelerometer, so it must not show up as a
    // joystick too.
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw StageError(std::string("Cannot start the video system: ") + SDL_GetError());
    }
    // Counted only once SDL has started; from here the destructor of the stage takes the count
    // back, also when a later step throws.
    ++g_stages;
    std::unique_ptr<Stage> stage(new Stage());
    const char* driver = SDL_GetCurrentVideoDriver();
    stage->headless_ = driver != nullptr && std::strcmp(driver, "offscreen") == 0;

    // SDL reads these attributes when it creates the window and the context, so setting them later
    // would have no effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A zero or negative size becomes 1, so SDL is always asked for a window with some area.
    const int w = std::max(1, options.width), h = std::max(1, options.height);
    stage->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (stage->window_ == nullptr) throw StageError(std::string("Cannot open the window: ") + SDL_GetError());
    stage->context_ = SDL_GL_CreateContext(stage->window_);
    if (stage->context_ == nullptr) {
        throw StageError(std::string("Cannot create an OpenGL ES 3.0 context: ") + SDL_GetError());
    }
    stage->fullScreen_ = options.fullScreen;
    stage->setFrameRate(options.frameRate);
    stage->setBackgroundColor(options.backgroundColor);
    stage->vsync_ = false;
    // A refusal is only traced: the stage works without vsync, and the flag stays false.
    if (!stage->setVsync(options.vsync)) spdlog::debug("vsync {} refused: {}", options.vsync, SDL_GetError());
    stage->refreshSize();
    stage->openAccelerometer();
    // Desktop SDL starts with text input on; it stays off until a text box takes focus.
    SDL_StopTextInput();
    stage->profile_.hasTouchScreen = SDL_GetNumTouchDevices() > 0;
    spdlog::debug("stage {}x{} on {} ({})", stage->width_, stage->height_, driver ? driver : "?",
                  stage->headless_ ? "headless" : "window");
    return stage;
}

// Releases in reverse order of creation, the context before its window, and leaves SDL running
// while another stage lives.
Stage::~Stage()
{
    setTextInput(false);
    if (accelerometer_ != nullptr) SDL_SensorClose(static_cast<SDL_Sensor*>(accelerometer_));
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (--g_stages == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_SENSOR);
}

// Takes the first accelerometer that opens. Having none, or no sensor support, is not an error:
// the profile just keeps its default.
void Stage::openAccelerometer()
{
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
        SDL_Sensor* sensor = SDL_SensorOpen(i);
        if (sensor == nullptr) continue;
        accelerometer_ = sensor;
        profile_.hasAccelerometer = true;
        // Sensor events carry the instance id, not the device index used in this loop.
        translator_.setAccelerometerSensor(SDL_SensorGetInstanceID(sensor));
        return;
    }
}

// Reads the size in pixels and the scale from window units to pixels. On a high-density screen a
// 1280x720 window may have a 2560x1440 drawable: the stage is then 2560x1440 and the scale 2.0 on
// both axes.
void Stage::refreshSize()
{
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    // Without a usable drawable size the window size stands in, which makes the scale 1.
    if (pw <= 0 || ph <= 0) {
        pw = ww;
        ph = wh;
    }
    width_ = pw;
    height_ = ph;
    translator_.setStageSize(pw, ph);
    translator_.setPixelScale(ww > 0 ? float(pw) / float(ww) : 1.0f, wh > 0 ? float(ph) / float(wh) : 1.0f);
}

void Stage::setFrameRate(int frameRate)
{
    frameRate_ = std::clamp(frameRate, FramePacer::kMinRate, FramePacer::kMaxRate);
    // Without a loop the rate is just kept; attach hands it over later.
    if (loop_ != nullptr) loop_->setFrameRate(frameRate_);
}

bool Stage::setVsync(bool on)
{
    // The interval applies to the GL context current on the calling thread, so this stage's
    // context must be current here.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) return false;
    vsync_ = on;
    return true;
}

void Stage::setFullScreen(bool on)
{
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        spdlog::warn("full screen {} refused: {}", on, SDL_GetError());
        return;
    }
    // Reached only when SDL agreed, so a refusal leaves both the flag and the size as they were.
    fullScreen_ = on;
    const int oldW = width_, oldH = height_;
    refreshSize();
    // The window's own size event then finds the size already taken: the change is told here.
    if (width_ != oldW || height_ != oldH) input_.deliver(ResizeEvent{width_, height_});
}

void Stage::setMouseLock(bool on)
{
    // The offscreen driver has no pointer to capture; the flag still answers what the game asked.
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) spdlog::debug("mouse lock: {}", SDL_GetError());
    mouseLock_ = on;
}

void Stage::setSize(int width, int height)
{
    SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
    const int oldW = width_, oldH = height_;
    refreshSize();
    // Told at once when the size has already changed; the window event that follows then finds
    // nothing new and delivers no second ResizeEvent.
    if (width_ != oldW || height_ != oldH) input_.deliver(ResizeEvent{width_, height_});
}

void Stage::setTextInput(bool on)
{
    if (on == textInput_) return;
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
    textInput_ = on;
}

void Stage::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

void Stage::swap() { SDL_GL_SwapWindow(window_); }

void Stage::attach(EventLoop& loop)
{
    loop_ = &loop;
    loop.setFrameRate(frameRate_);
    // The pump holds a weak pointer to the stage's self_ and locks it on each call; once the stage
    // is gone the lock fails and the pump returns without waiting.
    loop.setEventPump([weak = std::weak_ptr<Stage*>(self_)](double maxWaitMs) {
        if (auto self = weak.lock()) (*self)->pumpEvents(maxWaitMs);
    });
    input_.setErrorSink([&loop](std::exception_ptr e) { loop.reportUncaught(e); });
}

void Stage::pumpEvents(double maxWaitMs)
{
    SDL_Event event;
    // Rounded up, so a wait of 0.4 ms becomes 1 ms instead of a poll that returns at once and
    // keeps the loop spinning. A negative wait counts as 0.
    const int waitMs = static_cast<int>(std::ceil(std::max(0.0, maxWaitMs)));
    if (waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event)) {
        // Only the first event is waited for; the others already queued are drained without
        // waiting.
        handle(&event);
        while (SDL_PollEvent(&event)) handle(&event);
    }
}

namespace {

// True for the window events that show the window, false for those that hide it.
std::optional<bool> shownBy(std::uint8_t windowEvent)
{
    switch (windowEvent) {
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: return false;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: return true;
    // Other window events, such as a size change, say nothing about visibility and are left to the
    // caller.
    default: return std::nullopt;
    }
}

}  // namespace

void Stage::handle(const void* raw)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    switch (event.type) {
    case SDL_QUIT:
        // A close handler replaces quitting altogether, so the loop runs on unless the handler
        // stops it.
        if (closeHandler_) {
            closeHandler_();
        } else if (loop_ != nullptr) {
            loop_->quit(0);
        }
        return;
    case SDL_WINDOWEVENT:
        if (const auto shown = shownBy(event.window.event)) {
            // A hidden or minimized window draws nothing; the game's timers go on as on a
            // device whose app is in the background.
            if (*shown == hidden_) {
                // shown equal to hidden_ means the state flips: a minimize (false) while hidden_
                // is false sets it to true. A second hiding event then finds true and does not
                // pause the loop again.
                hidden_ = !*shown;
                if (loop_ != nullptr) loop_->setFramesPaused(hidden_);
            }
            return;
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            const int oldW = width_, oldH = height_;
            refreshSize();
            if (width_ != oldW || height_ != oldH) input_.deliver(ResizeEvent{width_, height_});
        }
        return;
    default: break;
    }
    // Events the translator has no input for are dropped.
    if (auto translated = translator_.translate(event)) input_.deliver(*translated);
}

}  // namespace torvane::app
