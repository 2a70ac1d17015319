#pragma once

#include <SDL2/SDL_keycode.h>

namespace torvane::app {

// SDL keys to the player's key codes: the codes of the keyboard key table that scripts name
// ("Left" 37, "A" 65, ";" 186 ...), plus the usual codes for the keys it leaves unnamed
// (comma, full stop, function keys, keypad).
class KeyCodes {
public:
    // 0 for a key that has no code.
    static int fromSdl(SDL_Keycode key);
};

}  // namespace torvane::app
