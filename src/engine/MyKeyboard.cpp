/*
 * Maps key names to key codes through one table, built on first use and then only read. Lookups
 * walk it from the front and stop at the first equal name.
 */
#include "engine/MyKeyboard.hpp"

namespace torvane {
namespace {

std::vector<std::pair<std::string, int>> InitKeys()
{
    std::vector<std::pair<std::string, int>> keys = {
        {"Left", 37},     {"Right", 39},    {"Up", 38},       {"Down", 40},     {"Space", 32}, {"Enter", 13},
        {"Ctrl", 17},     {"Alt", 18},      {"Shift", 16},    {"Backspace", 8}, {"Tab", 9},    {"Esc", 27},
        {"CapsLock", 20}, {"PageUp", 33},   {"PageDown", 34}, {"End", 35},      {"Home", 36},  {"Insert", 45},
        {"Delete", 46},   {"NumLock", 144}, {"ScrLk", 145},   {"Pause", 19},
    };
    // Letters and digits have consecutive codes, so the offset is enough: "C" gives 65 + 2 = 67
    // and "7" gives 48 + 7 = 55.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        keys.emplace_back(std::string(1, letter), 65 + (letter - 'A'));
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        keys.emplace_back(std::string(1, digit), 48 + (digit - '0'));
    }
    const std::vector<std::pair<std::string, int>> punctuation = {
        {";", 186}, {"=", 187}, {"-", 189}, {"/", 191}, {"`", 192}, {"[", 219}, {"\\", 220}, {"]", 221}, {"'", 222},
    };
    keys.insert(keys.end(), punctuation.begin(), punctuation.end());
    return keys;
}

}  // namespace

const std::vector<std::pair<std::string, int>>& MyKeyboard::keys()
{
    static const std::vector<std::pair<std::string, int>> table = InitKeys();
    return table;
}

std::optional<int> MyKeyboard::code(std::string_view name)
{
    for (const auto& [key, value] : keys()) {
        // An exact comparison: "Left" gives 37, while "left" matches no entry and ends in nullopt.
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace torvane
