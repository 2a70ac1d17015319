/*
 * Keeps the size and colour of a plain rectangle. The setters only store, and both drawing and
 * bounds read the stored values afresh, so a change needs no further call.
 */
#pragma once

#include "platform/display2d/DisplayObject.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::display2d {

// A filled rectangle from (0, 0) to (width, height) of its own space.
class Quad : public DisplayObject {
public:
    Quad(double width, double height, raster::Rgba colour = {255, 255, 255, 255})
        : width_(width), height_(height), colour_(colour)
    {}

    raster::Rgba colour() const { return colour_; }
    void setColour(raster::Rgba colour) { colour_ = colour; }
    // Own size, before scaling.
    double quadWidth() const { return width_; }
    double quadHeight() const { return height_; }
    void setSize(double width, double height)
    {
        width_ = width;
        height_ = height;
    }

    Bounds localBounds() const override { return {0, 0, width_, height_}; }

protected:
    void draw(Painter& painter, const glm::dmat3& matrix, double alpha) override;

private:
    // A zero in either makes the painter skip the quad.
    double width_, height_;
    // Straight alpha, which the painter multiplies by the alpha given to draw.
    raster::Rgba colour_;
};

}  // namespace torvane::display2d
