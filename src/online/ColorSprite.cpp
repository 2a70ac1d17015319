/*
 * Fills a quad with a fixed colour and sizes it on Draw; a negative, infinite or NaN size is
 * logged and collapses the quad to nothing.
 */
#include "online/ColorSprite.hpp"

#include <cmath>

#include <spdlog/spdlog.h>

namespace torvane {

ColorSprite::ColorSprite(std::uint32_t color) : display2d::Quad(0, 0, raster::Rgba::fromRgb(color)), color_(color) {}

void ColorSprite::Draw(double w, double h)
{
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0) {
        spdlog::debug("Error while drawing sprite: size {} x {}", w, h);
        setSize(0, 0);
        return;
    }
    setSize(w, h);
}

}  // namespace torvane
