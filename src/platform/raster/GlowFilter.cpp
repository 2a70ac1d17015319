/*
 * Draws a soft halo beneath a picture, in place. blurredAlpha copies the alpha channel into floats
 * and box-blurs it, then composeUnder tints the result, shifts it and blends it under the pixels.
 * A glow has no shift, while a drop shadow works its own out from angle and distance. The blur is
 * finished in its own buffer before a pixel changes, so the halo comes from the untouched picture.
 */
#include "platform/raster/GlowFilter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace torvane::raster {

namespace {

// One box pass along a line of `count` values `step` apart, with the window clamped at the ends.
void boxLine(float* line, int count, std::ptrdiff_t step, int radius, std::vector<float>& scratch)
{
    // scratch[i] is the sum of the first i values, so a window costs one subtraction whatever its
    // radius, and line can be overwritten as we go.
    scratch.resize(static_cast<std::size_t>(count) + 1);
    scratch[0] = 0;
    for (int i = 0; i < count; ++i) scratch[i + 1] = scratch[i] + line[i * step];
    // The full width divides even where the window is cut, so the halo fades at the edges: with
    // radius 1, 3 3 3 becomes 2 3 2.
    const float width = static_cast<float>(2 * radius + 1);
    for (int i = 0; i < count; ++i) {
        const int lo = std::max(0, i - radius), hi = std::min(count, i + radius + 1);
        line[i * step] = (scratch[hi] - scratch[lo]) / width;  // outside counts as empty
    }
}

std::vector<float> blurredAlpha(const Picture& picture, const Glow& glow)
{
    const int w = picture.width(), h = picture.height();
    std::vector<float> alpha(static_cast<std::size_t>(w) * h);
    const auto bytes = picture.bytes();
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = bytes[i * 4 + 3] / 255.0f;
    const auto radius = [](double blur) {
        // A blur of 6 gives radius 3, a window of 7 pixels. Radius 0 leaves that axis unblurred.
        return std::isfinite(blur) ? std::clamp(static_cast<int>(std::lround(blur / 2)), 0, 255) : 0;
    };
    const int rx = radius(glow.blurX), ry = radius(glow.blurY);
    const int passes = std::clamp(glow.quality, 1, 15);
    std::vector<float> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0)
            for (int y = 0; y < h; ++y) boxLine(alpha.data() + static_cast<std::ptrdiff_t>(y) * w, w, 1, rx, scratch);
        // A column is the same kind of line, walked one row length at a time.
        if (ry > 0)
            for (int x = 0; x < w; ++x) boxLine(alpha.data() + x, h, w, ry, scratch);
    }
    return alpha;
}

// Puts the halo (blurred alpha moved by dx, dy) under the picture's own pixels.
void composeUnder(Picture& picture, const std::vector<float>& halo, const Glow& glow, int dx, int dy)
{
    const int w = picture.width(), h = picture.height();
    const float strength = std::isfinite(glow.strength) ? static_cast<float>(std::max(0.0, glow.strength)) : 0.0f;
    const float colourAlpha = glow.colour.a / 255.0f;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = picture.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // Looks back by the shift: with dx 3, pixel 10 takes the halo of pixel 7. Spots
            // outside the picture count as empty.
            const int sx = x - dx, sy = y - dy;
            float under = 0;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                under = std::min(1.0f, halo[static_cast<std::size_t>(sy) * w + sx] * strength) * colourAlpha;
            const float over = p[3] / 255.0f;
            // Half-opaque red over a half-strength black halo gives 0.5 + 0.5 * 0.5 = 0.75, and
            // the red becomes 255 * 0.5 / 0.75 = 170.
            const float out = over + under * (1 - over);
            // Nothing to show here, and mix would divide by zero.
            if (out <= 0) continue;
            const auto mix = [&](std::uint8_t top, std::uint8_t bottom) {
                return static_cast<std::uint8_t>(std::lround((top * over + bottom * under * (1 - over)) / out));
            };
            p[0] = mix(p[0], glow.colour.r);
            p[1] = mix(p[1], glow.colour.g);
            p[2] = mix(p[2], glow.colour.b);
            p[3] = static_cast<std::uint8_t>(std::lround(out * 255));
        }
    }
}

}  // namespace

void GlowFilter::apply(Picture& picture, const Glow& glow)
{
    if (picture.empty()) return;
    composeUnder(picture, blurredAlpha(picture, glow), glow, 0, 0);
}

void GlowFilter::apply(Picture& picture, const DropShadow& shadow)
{
    if (picture.empty()) return;
    const double distance = std::isfinite(shadow.distance) ? shadow.distance : 0.0;
    const double radians = std::isfinite(shadow.angle) ? shadow.angle * std::numbers::pi / 180.0 : 0.0;
    // Clamped first so that the rounded value fits an int. Rows run downwards, so a positive sine
    // moves the shadow down: distance 4 at 45 degrees shifts by 3 and 3.
    const auto offset = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6, 1.0e6))); };
    composeUnder(picture, blurredAlpha(picture, shadow.glow), shadow.glow, offset(std::cos(radians) * distance),
                 offset(std::sin(radians) * distance));
}

}  // namespace torvane::raster
