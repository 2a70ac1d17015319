#pragma once

#include <memory>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"

namespace torvane {

// A flat rectangle whose height runs along the object's z axis; up to 200 segments.
class MyPlane : public MyMesh {
public:
    static constexpr int maxPlaneSegments = 200;

    MyPlane();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    void setSegments(scene3d::Dimension d, double value) override;
    // The geometry handed to the mesh, its own for life; handles and markers set it directly.
    const std::shared_ptr<scene3d::PlaneGeometry> myGeometry;
};

}  // namespace torvane
