/*
 * Gives the mesh a cone geometry and derives the collision cone from it, capped in unscaled units.
 */
#include "objects3d/MyCone.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

MyCone::MyCone()
    : MyMesh(std::make_shared<scene3d::ConeGeometry>()),
      myGeometry(std::static_pointer_cast<scene3d::ConeGeometry>(geometry()))
{}

const js::ClassTable& MyCone::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyCone>("MyCone", &MyMesh::table()).build();
    return t;
}

std::optional<BodyShape> MyCone::baseShape() const
{
    const glm::vec3 s = scale();
    BodyShape shape;
    shape.kind = BodyShape::Kind::Cone;
    // One radius serves all axes, so the largest scale sets its cap: at scales 1, 2, 4 it is a
    // quarter of `maxRigedSize`.
    shape.radius = std::min(myGeometry->radius(), BodyShape::maxRigedSize / std::max({s.x, s.y, s.z}));
    shape.height = std::min(myGeometry->height(), BodyShape::maxRigedSize / s.y);
    return shape;
}

void MyCone::setSegments(scene3d::Dimension d, double value)
{
    // Raises 1 to 2; a value that is not finite reaches the base setter unchanged.
    MyMesh::setSegments(d, std::isfinite(value) ? std::max(value, 2.0) : value);
}

}  // namespace torvane
