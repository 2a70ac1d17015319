/*
 * Keeps the colour and size beside the quad and pushes each accepted change to it.
 */
#include "overlay/ColorRect.hpp"

#include <cmath>

namespace torvane {

void ColorRect::setColor(std::uint32_t rgb)
{
    // Drops bits above the low 24: 0xFF123456 becomes 0x123456.
    color_ = rgb & 0xFFFFFFu;
    quad_->setColour(raster::Rgba::fromRgb(color_));
}

void ColorRect::setWidth(double width)
{
    // NaN or infinity leaves the old width.
    if (std::isfinite(width)) {
        width_ = width;
        quad_->setSize(width_, height_);
    }
}

void ColorRect::setHeight(double height)
{
    if (std::isfinite(height)) {
        height_ = height;
        quad_->setSize(width_, height_);
    }
}

}  // namespace torvane
