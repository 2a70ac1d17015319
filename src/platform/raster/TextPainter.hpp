#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/raster/GlowFilter.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::raster {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    std::string family = "DejaVu Sans";  // a family fontconfig lacks falls back to DejaVu Sans
    double size = 12;                    // pixels
    Rgba colour{0, 0, 0, 255};
    bool bold = false;
    TextAlign align = TextAlign::Left;
    int wrapWidth = 0;  // pixels; 0 or less keeps each line whole
    std::optional<Glow> glow;
    std::optional<DropShadow> shadow;
};

struct TextSize {
    int width = 0;
    int height = 0;
};

// Text laid out by Pango and drawn by Cairo into pictures. Text is UTF-8; "\n" breaks lines.
class TextPainter {
public:
    static constexpr const char* kFallbackFamily = "DejaVu Sans";

    // The family that will actually draw: the asked one when fontconfig has it, else the fallback.
    static std::string resolveFamily(std::string_view family);

    // The laid-out size of the text's ink box without glow or shadow (logical extents, so a
    // line of spaces still has a height).
    static TextSize measure(std::string_view text, const TextStyle& style);

    // A new picture just large enough for the text and its glow and shadow.
    static Picture render(std::string_view text, const TextStyle& style);

    // Draws into an existing picture with the layout's top-left corner at (x, y). Alignment is
    // within the wrap width, or within the picture's width from x when there is none.
    static void draw(Picture& picture, double x, double y, std::string_view text, const TextStyle& style);
};

}  // namespace torvane::raster
