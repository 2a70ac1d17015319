#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/TorusGeometry.hpp"

namespace torvane {

// A ring round the Y axis; it has no segmentsW or segmentsH.
class MyTorus : public MyMesh {
public:
    MyTorus();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // A cylinder round the whole ring.
    std::optional<BodyShape> baseShape() const override;
    // The geometry handed to the mesh, its own for life; handles and markers set it directly.
    const std::shared_ptr<scene3d::TorusGeometry> myGeometry;
};

}  // namespace torvane
