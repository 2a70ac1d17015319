#pragma once

#include "platform/scene3d/PrimitiveGeometry.hpp"

namespace torvane::scene3d {

// Upright cylinder centred on the origin, with its own radius at top and bottom; an end of
// radius 0 closes in a point and has no cap.
class CylinderGeometry : public PrimitiveGeometry {
public:
    CylinderGeometry(float topRadius = 50, float bottomRadius = 50, float height = 100, int segmentsW = 16,
                     int segmentsH = 1);

    float topRadius() const { return topRadius_; }
    float bottomRadius() const { return bottomRadius_; }
    float maxRadius() const { return topRadius_ > bottomRadius_ ? topRadius_ : bottomRadius_; }
    float height() const { return height_; }
    int segmentsW() const { return segmentsW_; }
    int segmentsH() const { return segmentsH_; }

    std::optional<float> dimension(Dimension d) const override;
    bool setDimension(Dimension d, float value) override;
    std::shared_ptr<Geometry> clone() const override;

protected:
    void build(SubGeometry& sub) const override;

private:
    float topRadius_ = 50, bottomRadius_ = 50, height_ = 100;
    int segmentsW_ = 16, segmentsH_ = 1;
};

}  // namespace torvane::scene3d
