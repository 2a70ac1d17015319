/*
 * Turns one child of a loaded model into a mesh that can be shown alone, and centres a mesh's
 * geometry. `part` falls back to the shared empty mesh, so its callers get a mesh even for a bad
 * index.
 */
#include "objects3d/ModelParts.hpp"

#include <cmath>

#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/MeshMerge.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {

std::shared_ptr<scene3d::Mesh> ModelParts::part(const ModelLoader* model, double index)
{
    // Checked as a double before the cast to an unsigned index. With 3 children, 2 passes, while
    // 3, -1 and 1.5 do not.
    if (!model || !std::isfinite(index) || index < 0 || index >= double(model->numChildren()) ||
        index != std::floor(index)) {
        return emptyMesh();
    }
    const std::shared_ptr<scene3d::Node> child = model->childAt(static_cast<std::size_t>(index));
    if (auto mesh = std::dynamic_pointer_cast<scene3d::Mesh>(child)) {
        return mesh;
    }
    if (child && child->numChildren() > 0) {
        auto merged = scene3d::MeshMerge::merge(*child, scene3d::MergeSources::Keep);
        if (merged && merged->geometry() && !merged->geometry()->subGeometries().empty()) {
            return merged;
        }
    }
    return emptyMesh();
}

const std::shared_ptr<scene3d::Mesh>& ModelParts::emptyMesh()
{
    // A script mesh, so that scripts that reach it (a vehicle part index beyond its children) get an object.
    static const std::shared_ptr<scene3d::Mesh> empty = std::make_shared<MyMesh>();
    return empty;
}

void ModelParts::centre(scene3d::Mesh& mesh)
{
    if (!mesh.geometry()) {
        return;
    }
    const scene3d::Bounds b = mesh.geometry()->bounds();
    // Bounds from x = 2 to 6 have their centre at 4, so the geometry shifts by -4 and spans -2 to
    // 2.
    if (!b.empty()) {
        mesh.geometry()->translate(-b.center());
    }
}

}  // namespace torvane
