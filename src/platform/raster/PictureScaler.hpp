#pragma once

#include "platform/raster/Picture.hpp"

namespace torvane::raster {

enum class Background { Opaque, Transparent };

// Scaling into a new picture with smoothing: bilinear when growing, an area filter when
// shrinking, so a large photo becomes a thumbnail without sparkle.
class PictureScaler {
public:
    // A new picture of width x height, starting as 0 (transparent black, or opaque black for
    // Background::Opaque), with `source` drawn over it stretched to the whole size.
    // Throws PictureError for a size beyond the pixel cap; a zero size gives an empty picture.
    static Picture scale(const Picture& source, int width, int height, Background background = Background::Opaque);
};

}  // namespace torvane::raster
