#pragma once

#include <optional>

#include <SDL2/SDL_events.h>

#include "platform/app/DeviceProfile.hpp"
#include "platform/app/InputEvents.hpp"

namespace torvane::app {

// Turns SDL events into input records. SDL makes mouse events out of touches and touches out of
// mouse events; those synthetic copies are dropped here, so a tap is seen once, as a touch, and
// a click once, as a click.
class InputTranslator {
public:
    explicit InputTranslator(const DeviceProfile& profile) : profile_(profile) {}

    // Touches arrive normalised (0..1) and are scaled to this size in pixels.
    void setStageSize(int width, int height);
    // Drawable pixels per window point, for mouse positions on high-density screens.
    void setPixelScale(float sx, float sy);
    // The sensor whose updates are accelerometer samples; -1 for none.
    void setAccelerometerSensor(SDL_SensorID id) { accelerometer_ = id; }

    std::optional<InputEvent> translate(const SDL_Event& event) const;

private:
    const DeviceProfile& profile_;
    float width_ = 0, height_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    SDL_SensorID accelerometer_ = -1;
};

}  // namespace torvane::app
