#pragma once

#include "platform/raster/Picture.hpp"

namespace torvane::raster {

// Soft halo of a colour around what a picture shows (its alpha), drawn under it.
struct Glow {
    Rgba colour{255, 0, 0, 255};  // its alpha scales the halo
    double blurX = 6;             // box width in pixels, as in the authoring tool
    double blurY = 6;
    double strength = 2;  // multiplies the blurred alpha before it is clamped
    int quality = 1;      // box passes; 3 comes close to a Gaussian
};

// The same halo moved by a distance along an angle (degrees, 45 = down and right).
struct DropShadow {
    Glow glow{{0, 0, 0, 255}, 4, 4, 1, 1};
    double distance = 4;
    double angle = 45;
};

// Glow and drop-shadow filters on a picture, in place. The halo is cut at the picture's
// edges: leave a margin of blur / 2 (plus the distance) around the ink to keep all of it.
class GlowFilter {
public:
    static void apply(Picture& picture, const Glow& glow);
    static void apply(Picture& picture, const DropShadow& shadow);
};

}  // namespace torvane::raster
