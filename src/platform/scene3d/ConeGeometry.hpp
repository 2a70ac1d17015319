#pragma once

#include "platform/scene3d/CylinderGeometry.hpp"

namespace torvane::scene3d {

// A cylinder whose top closes in a point; its radius is the bottom radius.
class ConeGeometry : public CylinderGeometry {
public:
    ConeGeometry(float radius = 50, float height = 100, int segmentsW = 16, int segmentsH = 1);

    float radius() const { return bottomRadius(); }

    std::optional<float> dimension(Dimension d) const override;
    bool setDimension(Dimension d, float value) override;
    std::shared_ptr<Geometry> clone() const override;
};

}  // namespace torvane::scene3d
