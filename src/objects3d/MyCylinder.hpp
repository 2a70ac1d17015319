#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/CylinderGeometry.hpp"

namespace torvane {

// An upright cylinder with its own top and bottom radius; 2 to 64 segments.
class MyCylinder : public MyMesh {
public:
    MyCylinder();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    double maxRadius() const { return myGeometry->maxRadius(); }
    std::optional<BodyShape> baseShape() const override;
    void setSegments(scene3d::Dimension d, double value) override;
    // The geometry handed to the mesh, its own for life; handles and markers set it directly.
    const std::shared_ptr<scene3d::CylinderGeometry> myGeometry;
};

}  // namespace torvane
