#pragma once

#include "platform/scene3d/PrimitiveGeometry.hpp"

namespace torvane::scene3d {

// Flat rectangle in the XZ plane facing +Y; its height runs along Z, and the picture's top is at
// the far (+Z) edge.
class PlaneGeometry : public PrimitiveGeometry {
public:
    PlaneGeometry(float width = 100, float height = 100, int segmentsW = 1, int segmentsH = 1);

    float width() const { return width_; }
    float height() const { return height_; }
    int segmentsW() const { return segmentsW_; }
    int segmentsH() const { return segmentsH_; }

    std::optional<float> dimension(Dimension d) const override;
    bool setDimension(Dimension d, float value) override;
    std::shared_ptr<Geometry> clone() const override;

protected:
    void build(SubGeometry& sub) const override;

private:
    float width_ = 100, height_ = 100;
    int segmentsW_ = 1, segmentsH_ = 1;
};

}  // namespace torvane::scene3d
