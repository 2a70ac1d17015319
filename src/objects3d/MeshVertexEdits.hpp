#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/js/ClassTable.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

class MyMesh;
class MyVertex;

// The single-vertex editing of a mesh object: the gizmo drags vertices it finds near a point,
// and the edits the project keeps (`customVertexList`) are applied again after the geometry
// was built afresh. The mesh holds one; the handles scripts were given live here, since
// wrappers do not own their objects.
class MeshVertexEdits {
public:
    struct Edit {
        int num = 0;         // sub-geometry
        int pos = 0;         // index of the vertex's x in that sub-geometry's positions
        glm::vec3 at{0.0f};  // without the pivot offset
    };

    explicit MeshVertexEdits(MyMesh& mesh) : mesh_(mesh) {}
    MeshVertexEdits(const MeshVertexEdits&) = delete;
    MeshVertexEdits& operator=(const MeshVertexEdits&) = delete;

    // Carried by the mesh's transform and its parents' while they are meshes or model containers.
    glm::vec3 transform(const glm::vec3& v) const;
    // The vertices nearest to a scene point, one handle per vertex (a cube corner has one per
    // face); empty when the mesh has no vertex.
    std::vector<std::shared_ptr<MyVertex>> nearest(const glm::vec3& point) const;
    // By hundredths; the mesh counts as vertex-edited from then on.
    void move(const std::vector<std::shared_ptr<MyVertex>>& vertices, double dx, double dy, double dz);
    // The kept edits onto the geometry; a polygon body is built again over them.
    void applyKept();
    // The geometry's normals and buffers after its positions changed.
    void refresh();
    void clear() { handles_.clear(); }

    // The script's members of vertex editing.
    static void bind(js::ClassBuilder<MyMesh>& b);
    // A point as scripts see it ({x, y, z}), and back (NaN for what is not an object).
    static js::Value vectorValue(js::Heap& heap, const glm::vec3& v);
    static glm::vec3 vectorFrom(const js::Value& v);

private:
    MyMesh& mesh_;
    std::vector<std::shared_ptr<MyVertex>> handles_;
};

}  // namespace torvane
