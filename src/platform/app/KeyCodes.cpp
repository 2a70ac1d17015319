/*
 * Looks up SDL keys in a hash table that is built on first use and only read afterwards. A literal
 * list covers the irregular keys, and loops add the letters, digits, keypad digits and function
 * keys.
 */
#include "platform/app/KeyCodes.hpp"

#include <unordered_map>

namespace torvane::app {

namespace {

std::unordered_map<SDL_Keycode, int> buildTable()
{
    // Left and right modifiers share one code, as do the two Enter keys, so a listener cannot tell
    // them apart.
    std::unordered_map<SDL_Keycode, int> table = {
        {SDLK_LEFT, 37},        {SDLK_RIGHT, 39},         {SDLK_UP, 38},         {SDLK_DOWN, 40},
        {SDLK_SPACE, 32},       {SDLK_RETURN, 13},        {SDLK_KP_ENTER, 13},   {SDLK_LCTRL, 17},
        {SDLK_RCTRL, 17},       {SDLK_LALT, 18},          {SDLK_RALT, 18},       {SDLK_LSHIFT, 16},
        {SDLK_RSHIFT, 16},      {SDLK_BACKSPACE, 8},      {SDLK_TAB, 9},         {SDLK_ESCAPE, 27},
        {SDLK_CAPSLOCK, 20},    {SDLK_PAGEUP, 33},        {SDLK_PAGEDOWN, 34},   {SDLK_END, 35},
        {SDLK_HOME, 36},        {SDLK_INSERT, 45},        {SDLK_DELETE, 46},     {SDLK_NUMLOCKCLEAR, 144},
        {SDLK_SCROLLLOCK, 145}, {SDLK_PAUSE, 19},         {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187},
        {SDLK_MINUS, 189},      {SDLK_SLASH, 191},        {SDLK_BACKQUOTE, 192}, {SDLK_LEFTBRACKET, 219},
        {SDLK_BACKSLASH, 220},  {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},     {SDLK_COMMA, 188},
        {SDLK_PERIOD, 190},     {SDLK_KP_MULTIPLY, 106},  {SDLK_KP_PLUS, 107},   {SDLK_KP_MINUS, 109},
        {SDLK_KP_PERIOD, 110},  {SDLK_KP_DIVIDE, 111},
    };
    // SDL's letter keys are the lower-case characters in sequence, while the codes here are those
    // of the capitals: SDLK_c is SDLK_a + 2 and becomes 67.
    for (int i = 0; i < 26; ++i) table[SDLK_a + i] = 65 + i;
    for (int i = 0; i < 10; ++i) table[SDLK_0 + i] = 48 + i;
    // Listed one by one because SDL places keypad 0 after keypad 9; counting up from SDLK_KP_0
    // would reach the wrong keys.
    const SDL_Keycode keypad[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                    SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
    for (int i = 0; i < 10; ++i) table[keypad[i]] = 96 + i;
    for (int i = 0; i < 12; ++i) table[SDLK_F1 + i] = 112 + i;
    return table;
}

}  // namespace

int KeyCodes::fromSdl(SDL_Keycode key)
{
    static const std::unordered_map<SDL_Keycode, int> table = buildTable();
    auto it = table.find(key);
    return it == table.end() ? 0 : it->second;
}

}  // namespace torvane::app
