/*
 * Gives the mesh a box geometry and derives the collision box from its width, height and depth.
 */
#include "objects3d/MyCube.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

MyCube::MyCube()
    : MyMesh(std::make_shared<scene3d::BoxGeometry>()),
      myGeometry(std::static_pointer_cast<scene3d::BoxGeometry>(geometry()))
{}

const js::ClassTable& MyCube::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyCube>("MyCube", &MyMesh::table()).build();
    return t;
}

std::optional<BodyShape> MyCube::baseShape() const
{
    const glm::vec3 s = scale();
    BodyShape shape;
    shape.kind = BodyShape::Kind::Box;
    shape.size = {myGeometry->width(), myGeometry->height(), myGeometry->depth()};
    for (int i = 0; i < 3; ++i) {
        // The size is still unscaled, so the cap is divided by the axis's own scale: at scale 2 a
        // side may be half of `maxRigedSize`.
        shape.size[i] = std::min(shape.size[i], BodyShape::maxRigedSize / s[i]);
    }
    return shape;
}

}  // namespace torvane
