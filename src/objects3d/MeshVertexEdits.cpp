/*
 * Finds, moves and restores single vertices of a mesh's geometry, and offers this to scripts. A
 * search hands out vertex wrappers whose handles stay in `handles_` until a later search finds
 * something; a script passes the wrappers back to have the vertices moved. The kept edits go
 * another way: they are read from plain objects and written as absolute positions onto geometry
 * that was built afresh, then normals and buffers are renewed and a polygon body is replaced. Both
 * ways change a vertex through its reference and then call its `Update`.
 */
#include "objects3d/MeshVertexEdits.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/geometric.hpp>

#include "objects3d/GridEditing.hpp"
#include "objects3d/MyMesh.hpp"
#include "objects3d/MyModelContainer.hpp"
#include "objects3d/MyVertex.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

// Unset edits give null while an empty list gives an empty array, so the two stay apart when
// `editsFrom` reads them back. Without a current heap nothing can be made, and the result is null
// as well.
js::Value editsValue(const std::optional<std::vector<MeshVertexEdits::Edit>>& edits)
{
    js::Heap* heap = js::Heap::current();
    if (!edits || !heap) {
        return js::Value::null();
    }
    js::Value list = heap->makeArray();
    for (std::uint32_t i = 0; i < edits->size(); ++i) {
        const MeshVertexEdits::Edit& e = (*edits)[i];
        js::Value item = heap->makeObject();
        item.set("num", double(e.num));
        item.set("pos", double(e.pos));
        item.set("x", double(e.at.x));
        item.set("y", double(e.at.y));
        item.set("z", double(e.at.z));
        list.set(i, item);
    }
    return list;
}

// A list from the project: entries that are not objects of finite numbers are left out.
std::optional<std::vector<MeshVertexEdits::Edit>> editsFrom(const js::Value& list)
{
    if (!list.isArray()) {
        return std::nullopt;
    }
    std::vector<MeshVertexEdits::Edit> edits;
    for (std::uint32_t i = 0, n = list.length(); i < n; ++i) {
        const js::Value item = list.get(i);
        if (!item.isObject()) {
            continue;
        }
        const double num = item.get("num").toNumber(), pos = item.get("pos").toNumber();
        const glm::vec3 at = MeshVertexEdits::vectorFrom(item);
        // A missing or unreadable coordinate arrives here as NaN. The bound of 1e9 lies below the
        // largest int, 2147483647, so the casts below cannot overflow; they drop a fraction, 4.7
        // becoming 4. Negative numbers pass here and are skipped in `applyKept`.
        if (!std::isfinite(num) || !std::isfinite(pos) || !std::isfinite(at.x) || !std::isfinite(at.y) ||
            !std::isfinite(at.z) || std::abs(num) > 1e9 || std::abs(pos) > 1e9) {
            continue;
        }
        edits.push_back({static_cast<int>(num), static_cast<int>(pos), at});
    }
    return edits;
}

// A script's wrapper yields only a raw pointer, so a new shared handle is made that names the same
// vertex.
std::shared_ptr<MyVertex> handleOf(const MyVertex& vertex)
{
    return std::make_shared<MyVertex>(vertex.subGeometry(), vertex.position(), vertex.meshNumber());
}

}  // namespace

js::Value MeshVertexEdits::vectorValue(js::Heap& heap, const glm::vec3& v)
{
    js::Value out = heap.makeObject();
    out.set("x", double(v.x));
    out.set("y", double(v.y));
    out.set("z", double(v.z));
    return out;
}

glm::vec3 MeshVertexEdits::vectorFrom(const js::Value& v)
{
    if (!v.isObject()) {
        return glm::vec3(NAN);
    }
    return glm::vec3(v.get("x").toNumber(), v.get("y").toNumber(), v.get("z").toNumber());
}

// Applies the mesh's own transform first, then each parent's going outwards. It stops at the first
// parent of another kind, so the result is in that parent's space. With plain shifts, a vertex at
// x = 1 in a mesh at 5 inside a container at 10 goes to 6, then 16.
glm::vec3 MeshVertexEdits::transform(const glm::vec3& v) const
{
    glm::vec3 out = glm::vec3(mesh_.transform() * glm::vec4(v, 1.0f));
    for (const scene3d::Node* at = mesh_.parent(); at; at = at->parent()) {
        if (!dynamic_cast<const MyMesh*>(at) && !dynamic_cast<const MyModelContainer*>(at)) {
            break;
        }
        out = glm::vec3(at->transform() * glm::vec4(out, 1.0f));
    }
    return out;
}

std::vector<std::shared_ptr<MyVertex>> MeshVertexEdits::nearest(const glm::vec3& point) const
{
    std::vector<std::shared_ptr<MyVertex>> nearest;
    float best = std::numeric_limits<float>::infinity();
    const auto& subs = mesh_.geometry()->subGeometries();
    for (std::size_t n = 0; n < subs.size(); ++n) {
        const std::vector<float>& p = subs[n]->positions();
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            const float distance = glm::length(transform(glm::vec3(p[i], p[i + 1], p[i + 2])) - point);
            // Only a strictly greater distance is passed over, so equal ones collect. For
            // distances 3, 2, 2 the first 2 clears the list and the second joins it, which is how
            // all the copies of a cube corner are found.
            if (distance > best) {
                continue;
            }
            if (distance < best) {
                nearest.clear();
                best = distance;
            }
            nearest.push_back(std::make_shared<MyVertex>(subs[n], static_cast<int>(i), static_cast<int>(n)));
        }
    }
    return nearest;
}

void MeshVertexEdits::move(const std::vector<std::shared_ptr<MyVertex>>& vertices, double dx, double dy, double dz)
{
    mesh_.vertexDirty = true;
    // The step is rounded, not the resulting position: a drag of 0.004 along an axis adds nothing
    // there.
    const glm::vec3 step(GridEditing::round2(dx), GridEditing::round2(dy), GridEditing::round2(dz));
    if (!std::isfinite(step.x) || !std::isfinite(step.y) || !std::isfinite(step.z)) {
        return;
    }
    for (const auto& vertex : vertices) {
        if (vertex) {
            vertex->Get() += step;
            vertex->Update();
        }
    }
}

// Writes absolute positions, so applying the same edits twice gives the same geometry, and of two
// edits for one vertex the later wins.
void MeshVertexEdits::applyKept()
{
    if (!mesh_.customVertexList) {
        return;
    }
    const auto& subs = mesh_.geometry()->subGeometries();
    for (const Edit& edit : *mesh_.customVertexList) {
        // A rebuild with fewer sub-geometries or vertices can leave edits without a target. These
        // are skipped but stay in the list; the upper end of `pos` is left to `isValid` below.
        if (edit.num < 0 || std::size_t(edit.num) >= subs.size() || edit.pos < 0) {
            continue;
        }
        MyVertex vertex(subs[edit.num], edit.pos, edit.num);
        if (!vertex.isValid()) {
            continue;
        }
        vertex.Get() = edit.at;
        vertex.Update();
    }
    refresh();
    // The body's triangles were copied from the positions before the edits, so the old body has to
    // go before collision is switched on again.
    if (mesh_.collision() && mesh_.polygonCollision() && mesh_.engineRunning()) {
        mesh_.RemoveRigidBody();
        mesh_.setCollision(true);
    }
}

void MeshVertexEdits::refresh()
{
    for (const auto& sub : mesh_.geometry()->subGeometries()) {
        // Positions given again derive the normals from the faces and upload anew.
        sub->setPositions(std::vector<float>(sub->positions()));
    }
    mesh_.vertexDirty = true;
}

void MeshVertexEdits::bind(js::ClassBuilder<MyMesh>& b)
{
    using M = MyMesh;
    b.field("vertexDirty", &M::vertexDirty)
        .field("enableVertexGizmo", &M::enableVertexGizmo)
        .property(
            "customVertexList", [](M& m) { return editsValue(m.customVertexList); },
            [](M& m, const js::Value& list) { m.customVertexList = editsFrom(list); })
        .method("GetNearstVertexList",
                [](M& m, const js::CallArgs& args) {
                    const auto found = m.vertexEdits().nearest(vectorFrom(args[0]));
                    // Leaves before `handles_` is touched, so the handles of the previous search
                    // stay alive when this one finds nothing.
                    if (found.empty()) {
                        return js::Value::null();
                    }
                    js::Value list = args.heap().makeArray();
                    // The last list handed out is the one the gizmo holds.
                    auto& handles = m.vertexEdits().handles_;
                    handles.clear();
                    for (std::uint32_t i = 0; i < found.size(); ++i) {
                        list.set(i, found[i]->wrapper(args.heap()));
                        handles.push_back(found[i]);
                    }
                    return list;
                })
        .method("TransformVertex",
                [](M& m, const js::CallArgs& args) {
                    return vectorValue(args.heap(), m.vertexEdits().transform(vectorFrom(args[0])));
                })
        .method("VertexMove",
                [](M& m, const js::CallArgs& args) {
                    std::vector<std::shared_ptr<MyVertex>> vertices;
                    const js::Value list = args[0];
                    // An argument that is not an array counts as an empty list, and entries that
                    // are not vertices are passed over.
                    for (std::uint32_t i = 0, n = list.isArray() ? list.length() : 0; i < n; ++i) {
                        if (auto* v = dynamic_cast<MyVertex*>(list.get(i).native())) {
                            vertices.push_back(handleOf(*v));
                        }
                    }
                    m.vertexEdits().move(vertices, args[1].toNumber(), args[2].toNumber(), args[3].toNumber());
                })
        .method("UpdateCustomVertexList", &M::UpdateCustomVertexList)
        .method("UpdateVertexList", &M::UpdateVertexList);
}

}  // namespace torvane
