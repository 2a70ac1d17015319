/*
 * Gives a mesh a torus geometry and a cylinder that encloses it as collision shape.
 */
#include "objects3d/MyTorus.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

MyTorus::MyTorus()
    : MyMesh(std::make_shared<scene3d::TorusGeometry>(100.0f, 50.0f, 32, 16)),
      myGeometry(std::static_pointer_cast<scene3d::TorusGeometry>(geometry()))
{}

const js::ClassTable& MyTorus::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyTorus>("MyTorus", &MyMesh::table()).build();
    return t;
}

std::optional<BodyShape> MyTorus::baseShape() const
{
    const glm::vec3 s = scale();
    BodyShape shape;
    shape.kind = BodyShape::Kind::Cylinder;
    // Ring radius 100 and tube radius 50 give a cylinder of radius 150 and height 100.
    shape.radius =
        std::min(myGeometry->radius() + myGeometry->tubeRadius(), BodyShape::maxRigedSize / std::max({s.x, s.y, s.z}));
    // The height runs along Y, so only the Y scale limits it.
    shape.height = std::min(2 * myGeometry->tubeRadius(), BodyShape::maxRigedSize / s.y);
    return shape;
}

}  // namespace torvane
