/*
 * Maps one SDL event to at most one input record, and gives no value for events that are unknown,
 * synthetic or without a counterpart. translate() changes no state; it relies on the stage size,
 * pixel scale and sensor id set beforehand, so size and scale must follow the window. Mouse
 * positions are multiplied by the pixel scale, touch positions by the stage size.
 */
#include "platform/app/InputTranslator.hpp"

#include <cstring>

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include "platform/app/KeyCodes.hpp"

namespace torvane::app {

// Until this is called the size is 0, and touches land at 0, 0.
void InputTranslator::setStageSize(int width, int height)
{
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(height);
}

void InputTranslator::setPixelScale(float sx, float sy)
{
    // A scale of zero or less falls back to 1, so it cannot zero or mirror mouse positions.
    scaleX_ = sx > 0 ? sx : 1;
    scaleY_ = sy > 0 ? sy : 1;
}

std::optional<InputEvent> InputTranslator::translate(const SDL_Event& event) const
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keycode sym = event.key.keysym.sym;
        const bool down = event.type == SDL_KEYDOWN;
        if (sym == SDLK_AC_BACK || (sym == SDLK_ESCAPE && profile_.escapeIsBack)) {
            // Back fires once per press: repeats and the release are swallowed here and do not
            // reach listeners as key events either.
            if (down && event.key.repeat == 0) return BackEvent{};
            return std::nullopt;
        }
        const int code = KeyCodes::fromSdl(sym);
        if (code == 0) return std::nullopt;
        return KeyEvent{code, down, event.key.repeat != 0};
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        PointerButton button;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = PointerButton::Primary; break;
        case SDL_BUTTON_RIGHT: button = PointerButton::Secondary; break;
        case SDL_BUTTON_MIDDLE: button = PointerButton::Middle; break;
        default: return std::nullopt;
        }
        return PointerButtonEvent{button, event.type == SDL_MOUSEBUTTONDOWN,
                                  static_cast<float>(event.button.x) * scaleX_,
                                  static_cast<float>(event.button.y) * scaleY_};
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        // Relative motion is scaled too: at scale 2, a move of 3 points gives a dx of 6.
        return PointerMotionEvent{
            static_cast<float>(event.motion.x) * scaleX_, static_cast<float>(event.motion.y) * scaleY_,
            static_cast<float>(event.motion.xrel) * scaleX_, static_cast<float>(event.motion.yrel) * scaleY_};
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        // SDL reports a flipped wheel with its signs reversed; multiplying by -1 restores the
        // direction that WheelEvent promises.
        const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        return WheelEvent{flip * event.wheel.preciseX, flip * event.wheel.preciseY};
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return std::nullopt;
        const TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Down
                                 : event.type == SDL_FINGERUP ? TouchPhase::Up
                                                              : TouchPhase::Move;
        return TouchEvent{phase, static_cast<std::int64_t>(event.tfinger.fingerId), event.tfinger.x * width_,
                          event.tfinger.y * height_, event.tfinger.pressure};
    }
    case SDL_TEXTINPUT:
        if (event.text.text[0] == '\0') return std::nullopt;
        // The bounded length keeps the read within SDL's fixed array even when no terminator is
        // found.
        return TextEvent{std::string(event.text.text, strnlen(event.text.text, sizeof(event.text.text)))};
    case SDL_SENSORUPDATE:
        // With no sensor set the id is negative, and every sensor update is dropped.
        if (accelerometer_ < 0 || event.sensor.which != accelerometer_) return std::nullopt;
        return AccelerometerEvent{event.sensor.data[0], event.sensor.data[1], event.sensor.data[2]};
    default: return std::nullopt;
    }
}

}  // namespace torvane::app
