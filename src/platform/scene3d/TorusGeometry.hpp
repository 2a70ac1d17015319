#pragma once

#include "platform/scene3d/PrimitiveGeometry.hpp"

namespace torvane::scene3d {

// Ring lying in the XZ plane round the Y axis. Its segment counts are its own (round the ring
// and round the tube), not segmentsW and segmentsH.
class TorusGeometry : public PrimitiveGeometry {
public:
    TorusGeometry(float radius = 100, float tubeRadius = 50, int segmentsR = 32, int segmentsT = 16);

    float radius() const { return radius_; }
    float tubeRadius() const { return tubeRadius_; }
    int segmentsR() const { return segmentsR_; }
    int segmentsT() const { return segmentsT_; }
    void setSegmentsR(float value) { setSegments(segmentsR_, value, 3); }
    void setSegmentsT(float value) { setSegments(segmentsT_, value, 3); }

    std::optional<float> dimension(Dimension d) const override;
    bool setDimension(Dimension d, float value) override;
    std::shared_ptr<Geometry> clone() const override;

protected:
    void build(SubGeometry& sub) const override;

private:
    float radius_ = 100, tubeRadius_ = 50;
    int segmentsR_ = 32, segmentsT_ = 16;
};

}  // namespace torvane::scene3d
