#pragma once

#include <memory>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

namespace scene3d {
class SubGeometry;
}

// The script's view of one sub-geometry: its vertex and triangle counts. It holds the
// sub-geometry only weakly, so a view kept past its object reads 0.
class SubGeometryView : public js::ScriptObject {
public:
    explicit SubGeometryView(std::weak_ptr<scene3d::SubGeometry> subGeometry);

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    std::shared_ptr<scene3d::SubGeometry> subGeometry() const { return subGeometry_.lock(); }
    double numVertices() const;
    double numTriangles() const;

private:
    std::weak_ptr<scene3d::SubGeometry> subGeometry_;
};

}  // namespace torvane
