#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "platform/scene3d/Node.hpp"

namespace torvane {

class MyMesh;

// The grid operations the gizmo applies to a mesh: moves and turns of an auxiliary transform
// taken when a drag starts, scales and sizes grown from their values at that moment, each
// written back through the mesh's own setters (so the network and a body follow).
class MeshGridEdit {
public:
    explicit MeshGridEdit(std::shared_ptr<MyMesh> mesh);

    const std::shared_ptr<MyMesh>& mesh() const { return mesh_; }
    // The auxiliary transform's axes, in the mesh's parent space.
    glm::vec3 right() const { return gridObject_.rightVector(); }
    glm::vec3 up() const { return gridObject_.upVector(); }
    glm::vec3 forward() const { return gridObject_.forwardVector(); }

    // Takes the mesh's present transform, scale and sizes as the start of a drag.
    void GridUpdate();
    // Along the auxiliary transform's own axes; the position is rounded to 2 decimals.
    void GridMove(double dx, double dy, double dz);
    // About its own axes, in degrees; the angles are rounded to 2 decimals.
    void GridRotate(double dx, double dy, double dz);
    // Each start scale grows by a hundredth of its value.
    void GridScale(double dx, double dy, double dz);
    // Each start size grows by its value and snaps down to the engine's grid in hundredths.
    void GridResize(double dw, double dh, double dd);

private:
    std::shared_ptr<MyMesh> mesh_;
    scene3d::Node gridObject_;
    glm::dvec3 gScale_{1.0};
    glm::dvec3 gSize_{0.0};  // NaN where the geometry has no such size
};

}  // namespace torvane
