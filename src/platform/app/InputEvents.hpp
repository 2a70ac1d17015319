#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace torvane::app {

// Plain input records, as listeners receive them. Positions are stage pixels, origin top left.
// Tests build these directly and hand them to Input::deliver; no SDL needed.

struct KeyEvent {
    int keyCode = 0;  // the player's key codes (KeyCodes)
    bool down = true;
    bool repeat = false;  // auto-repeat of a held key; always a down
};

enum class PointerButton { Primary, Secondary, Middle };

struct PointerButtonEvent {
    PointerButton button = PointerButton::Primary;
    bool down = true;
    float x = 0, y = 0;
};

struct PointerMotionEvent {
    float x = 0, y = 0;
    float dx = 0, dy = 0;  // relative motion; the only useful part while the mouse is locked
};

struct WheelEvent {
    float dx = 0, dy = 0;  // positive dy scrolls away from the user
};

enum class TouchPhase { Down, Move, Up, Cancel };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Down;
    std::int64_t fingerId = 0;  // stable while the finger stays down
    float x = 0, y = 0;
    float pressure = 1;
};

// The device back key (or Escape, when the shell asks for that on desktop).
struct BackEvent {};

// Raw accelerometer sample in the sensor's units (m/s^2), device axes.
struct AccelerometerEvent {
    float x = 0, y = 0, z = 0;
};

// Text typed while text input is on (Stage::setTextInput): UTF-8, one character or a composed
// run of them. Editing keys (backspace, enter) still come as key events.
struct TextEvent {
    std::string text;
};

// The stage's drawable size changed.
struct ResizeEvent {
    int width = 0, height = 0;
};

using InputEvent = std::variant<KeyEvent, PointerButtonEvent, PointerMotionEvent, WheelEvent, TouchEvent, BackEvent,
                                AccelerometerEvent, ResizeEvent, TextEvent>;

}  // namespace torvane::app
