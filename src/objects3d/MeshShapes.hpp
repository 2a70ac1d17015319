#pragma once

#include <memory>

#include <glm/vec3.hpp>

namespace torvane {

class MyMesh;

namespace physics {
class Shape;
}

namespace scene3d {
class Geometry;
class Node;
}  // namespace scene3d

// The collision shape a mesh object's rigid body takes: the parts under it with
// `subModelCollision`, triangle meshes over its geometry (or its whole loaded model) with
// `polygonCollision` or a pivot offset the shape follows, else the primitive's own shape, else
// a box from the collision extents or the bounds, capped at the largest body size.
class MeshShapes {
public:
    struct Built {
        std::shared_ptr<physics::Shape> shape;
        glm::vec3 centre{0.0f};  // where in the geometry the shape's origin lies
    };

    static Built build(MyMesh& mesh);
    // One triangle mesh over every sub-geometry; null for a geometry without any.
    static std::shared_ptr<physics::Shape> overGeometry(const scene3d::Geometry& geometry);

private:
    // Adds `part` and the parts below it that take part, each where it stands relative to `owner`.
    static void addParts(const MyMesh& owner, scene3d::Node& part, glm::vec3 at, physics::Shape& compound,
                         bool addOwnPosition, bool polygonMode);
};

}  // namespace torvane
