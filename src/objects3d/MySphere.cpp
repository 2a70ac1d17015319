/*
 * Gives a mesh a sphere geometry, a matching collision sphere and a floor of two segments.
 */
#include "objects3d/MySphere.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

MySphere::MySphere()
    : MyMesh(std::make_shared<scene3d::SphereGeometry>()),
      myGeometry(std::static_pointer_cast<scene3d::SphereGeometry>(geometry()))
{}

const js::ClassTable& MySphere::table()
{
    static const js::ClassTable t = js::ClassBuilder<MySphere>("MySphere", &MyMesh::table()).build();
    return t;
}

std::optional<BodyShape> MySphere::baseShape() const
{
    const glm::vec3 s = scale();
    BodyShape shape;
    shape.kind = BodyShape::Kind::Sphere;
    // Capped so that the scaled radius stays within the limit: at scale (1, 4, 2) the cap is
    // maxRigedSize / 4.
    shape.radius = std::min(myGeometry->radius(), BodyShape::maxRigedSize / std::max({s.x, s.y, s.z}));
    return shape;
}

void MySphere::setSegments(scene3d::Dimension d, double value)
{
    // Without the finite test, minus infinity would turn into a valid 2.
    MyMesh::setSegments(d, std::isfinite(value) ? std::max(value, 2.0) : value);
}

}  // namespace torvane
