#pragma once

#include "platform/scene3d/PrimitiveGeometry.hpp"

namespace torvane::scene3d {

// UV sphere centred on the origin, poles on the Y axis; segmentsW runs round, segmentsH from
// pole to pole.
class SphereGeometry : public PrimitiveGeometry {
public:
    SphereGeometry(float radius = 50, int segmentsW = 16, int segmentsH = 12);

    float radius() const { return radius_; }
    int segmentsW() const { return segmentsW_; }
    int segmentsH() const { return segmentsH_; }

    std::optional<float> dimension(Dimension d) const override;
    bool setDimension(Dimension d, float value) override;
    std::shared_ptr<Geometry> clone() const override;

protected:
    void build(SubGeometry& sub) const override;

private:
    float radius_ = 50;
    int segmentsW_ = 16, segmentsH_ = 12;
};

}  // namespace torvane::scene3d
