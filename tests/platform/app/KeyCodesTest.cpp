/*
 * Checks the mapping from SDL key symbols to the numeric key codes the program works with, row by
 * row in one table.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>

#include "platform/app/KeyCodes.hpp"

using torvane::app::KeyCodes;

namespace {

TEST(KeyCodes, SdlKeysMapToThePlayersKeyCodes)
{
    // A code of 0 means the key has none.
    struct Case {
        SDL_Keycode key;
        int code;
    };
    // Several keys may share a code: both Enter keys give 13 and both Ctrl keys 17, so the mapping
    // cannot be turned round. Letters take the code of their capital: SDLK_a is 97 in SDL but maps
    // to 65.
    const Case cases[] = {
        {SDLK_LEFT, 37},
        {SDLK_RIGHT, 39},
        {SDLK_UP, 38},
        {SDLK_DOWN, 40},
        {SDLK_SPACE, 32},
        {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 13},
        {SDLK_LCTRL, 17},
        {SDLK_RCTRL, 17},
        {SDLK_LALT, 18},
        {SDLK_RSHIFT, 16},
        {SDLK_BACKSPACE, 8},
        {SDLK_TAB, 9},
        {SDLK_ESCAPE, 27},
        {SDLK_CAPSLOCK, 20},
        {SDLK_PAGEUP, 33},
        {SDLK_PAGEDOWN, 34},
        {SDLK_END, 35},
        {SDLK_HOME, 36},
        {SDLK_INSERT, 45},
        {SDLK_DELETE, 46},
        {SDLK_NUMLOCKCLEAR, 144},
        {SDLK_SCROLLLOCK, 145},
        {SDLK_PAUSE, 19},
        {SDLK_a, 65},
        {SDLK_q, 81},
        {SDLK_z, 90},
        {SDLK_0, 48},
        {SDLK_9, 57},
        {SDLK_SEMICOLON, 186},
        {SDLK_EQUALS, 187},
        {SDLK_MINUS, 189},
        {SDLK_SLASH, 191},
        {SDLK_BACKQUOTE, 192},
        {SDLK_LEFTBRACKET, 219},
        {SDLK_BACKSLASH, 220},
        {SDLK_RIGHTBRACKET, 221},
        {SDLK_QUOTE, 222},
        // Keys the name table leaves unnamed still have their usual codes.
        {SDLK_COMMA, 188},
        {SDLK_PERIOD, 190},
        {SDLK_F1, 112},
        {SDLK_F12, 123},
        {SDLK_KP_0, 96},
        {SDLK_KP_9, 105},
        // No code at all.
        {SDLK_F13, 0},
        {SDLK_AC_BACK, 0},
        {SDLK_UNKNOWN, 0},
    };
    // The key's name goes into the message because all rows share this one check, and the numbers
    // alone would not tell which row failed.
    for (const Case& c : cases) EXPECT_EQ(KeyCodes::fromSdl(c.key), c.code) << SDL_GetKeyName(c.key);
}

}  // namespace
