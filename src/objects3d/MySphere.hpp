#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/SphereGeometry.hpp"

namespace torvane {

// A sphere of a radius; 2 to 64 segments each way.
class MySphere : public MyMesh {
public:
    MySphere();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    std::optional<BodyShape> baseShape() const override;
    void setSegments(scene3d::Dimension d, double value) override;
    // The geometry handed to the mesh, its own for life; handles and markers set it directly.
    const std::shared_ptr<scene3d::SphereGeometry> myGeometry;
};

}  // namespace torvane
