/*
 * Gives the mesh a cylinder geometry, shows its widest radius to scripts and derives the collision
 * cylinder from it.
 */
#include "objects3d/MyCylinder.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

MyCylinder::MyCylinder()
    : MyMesh(std::make_shared<scene3d::CylinderGeometry>()),
      myGeometry(std::static_pointer_cast<scene3d::CylinderGeometry>(geometry()))
{}

const js::ClassTable& MyCylinder::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyCylinder>("MyCylinder", &MyMesh::table())
                                        .readOnly("maxRadius", &MyCylinder::maxRadius)
                                        .build();
    return t;
}

std::optional<BodyShape> MyCylinder::baseShape() const
{
    const glm::vec3 s = scale();
    BodyShape shape;
    shape.kind = BodyShape::Kind::Cylinder;
    // The body has a single radius, so ends of 1 and 3 give a body of radius 3. The largest of the
    // three scales sets the cap; the height uses only the upright one.
    shape.radius = std::min(myGeometry->maxRadius(), BodyShape::maxRigedSize / std::max({s.x, s.y, s.z}));
    shape.height = std::min(myGeometry->height(), BodyShape::maxRigedSize / s.y);
    return shape;
}

// Lifts finite counts below 2 to 2 and leaves the rest to the base setter.
void MyCylinder::setSegments(scene3d::Dimension d, double value)
{
    MyMesh::setSegments(d, std::isfinite(value) ? std::max(value, 2.0) : value);
}

}  // namespace torvane
