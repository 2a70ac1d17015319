#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/ConeGeometry.hpp"

namespace torvane {

// A cone on its base; 2 to 64 segments.
class MyCone : public MyMesh {
public:
    MyCone();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    std::optional<BodyShape> baseShape() const override;
    void setSegments(scene3d::Dimension d, double value) override;
    // The geometry handed to the mesh, its own for life; handles and markers set it directly.
    const std::shared_ptr<scene3d::ConeGeometry> myGeometry;
};

}  // namespace torvane
