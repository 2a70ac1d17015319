/*
 * Declares a box whose size and subdivision can be read through typed getters or through the
 * generic Dimension interface, both backed by the same fields.
 */
#pragma once

#include "platform/scene3d/PrimitiveGeometry.hpp"

namespace torvane::scene3d {

// Box centred on the origin; each face is its own grid so edges stay sharp.
class BoxGeometry : public PrimitiveGeometry {
public:
    BoxGeometry(float width = 100, float height = 100, float depth = 100, int segmentsW = 1, int segmentsH = 1,
                int segmentsD = 1);

    float width() const { return width_; }
    float height() const { return height_; }
    float depth() const { return depth_; }
    int segmentsW() const { return segmentsW_; }
    int segmentsH() const { return segmentsH_; }
    int segmentsD() const { return segmentsD_; }

    std::optional<float> dimension(Dimension d) const override;
    bool setDimension(Dimension d, float value) override;
    std::shared_ptr<Geometry> clone() const override;

protected:
    void build(SubGeometry& sub) const override;

private:
    // Full edge lengths, not half extents. They have no default here, so a constructor must set
    // them.
    float width_, height_, depth_;
    // Each count serves the four faces that run along its axis: segmentsW_ divides front, back,
    // top and bottom.
    int segmentsW_ = 1, segmentsH_ = 1, segmentsD_ = 1;
};

}  // namespace torvane::scene3d
