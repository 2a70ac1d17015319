#include "objects3d/MyPlane.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

MyPlane::MyPlane()
    : MyMesh(std::make_shared<scene3d::PlaneGeometry>()),
      myGeometry(std::static_pointer_cast<scene3d::PlaneGeometry>(geometry()))
{}

const js::ClassTable& MyPlane::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyPlane>("MyPlane", &MyMesh::table()).build();
    return t;
}

void MyPlane::setSegments(scene3d::Dimension d, double value)
{
    // A plane's segments are not part of its network state: no isDirty here.
    if (!std::isfinite(value) || !geometry()->hasDimension(d)) {
        return;
    }
    if (geometry()->setDimension(d, static_cast<float>(std::clamp(value, 1.0, double(maxPlaneSegments))))) {
        reapplyAxis();
    }
}

}  // namespace torvane
