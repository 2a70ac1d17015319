/*
 * Wraps one quad with a readable colour and size. Setters update both the stored values and the
 * quad, so changing the quad directly through display() would leave the getters stale.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "platform/display2d/Quad.hpp"

namespace torvane {

// One opaque rectangle (0, 0, width, height) of a colour.
class ColorRect {
public:
    // Starts black and 0 by 0, matching the fields' defaults.
    ColorRect() : quad_(std::make_shared<display2d::Quad>(0, 0, raster::Rgba{0, 0, 0, 255})) {}

    const std::shared_ptr<display2d::Quad>& display() const { return quad_; }
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t rgb);
    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);

private:
    std::shared_ptr<display2d::Quad> quad_;
    std::uint32_t color_ = 0;
    double width_ = 0, height_ = 0;
};

}  // namespace torvane
