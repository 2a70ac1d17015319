#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/BoxGeometry.hpp"

namespace torvane {

// A box: width, height and depth, with segments.
class MyCube : public MyMesh {
public:
    MyCube();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    std::optional<BodyShape> baseShape() const override;
    // The geometry handed to the mesh, its own for life; handles and markers set it directly.
    const std::shared_ptr<scene3d::BoxGeometry> myGeometry;
};

}  // namespace torvane
