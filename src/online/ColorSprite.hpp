#pragma once

#include <cstdint>

#include "platform/display2d/Quad.hpp"

namespace torvane {

// A native sprite filled with one colour, given at construction, over the rectangle it is
// drawn to.
class ColorSprite : public display2d::Quad {
public:
    explicit ColorSprite(std::uint32_t color = 0);

    std::uint32_t color() const { return color_; }
    // Clears the sprite and fills (0, 0, w, h).
    void Draw(double w, double h);

private:
    std::uint32_t color_;
};

}  // namespace torvane
