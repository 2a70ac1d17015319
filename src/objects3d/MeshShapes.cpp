#include "objects3d/MeshShapes.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <spdlog/spdlog.h>

#include "objects3d/MyMesh.hpp"
#include "platform/physics/Shape.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {
namespace {

std::shared_ptr<physics::Shape> shapeOf(const BodyShape& base)
{
    switch (base.kind) {
    case BodyShape::Kind::Box: return physics::Shape::box(base.size.x, base.size.y, base.size.z);
    case BodyShape::Kind::Sphere: return physics::Shape::sphere(base.radius);
    case BodyShape::Kind::Cylinder: return physics::Shape::cylinder(base.radius, base.height);
    case BodyShape::Kind::Cone: return physics::Shape::cone(base.radius, base.height);
    }
    return nullptr;
}

bool isZero(const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

std::shared_ptr<physics::Shape> MeshShapes::overGeometry(const scene3d::Geometry& geometry)
{
    std::vector<std::vector<glm::vec3>> points;
    std::vector<physics::MeshPart> parts;
    points.reserve(geometry.subGeometries().size());
    for (const auto& sub : geometry.subGeometries()) {
        const std::vector<float>& p = sub->positions();
        std::vector<glm::vec3>& corners = points.emplace_back();
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            corners.emplace_back(p[i], p[i + 1], p[i + 2]);
        }
        parts.push_back({corners, sub->indices()});
    }
    return parts.empty() ? nullptr : physics::Shape::triangleMesh(parts);
}

MeshShapes::Built MeshShapes::build(MyMesh& mesh)
{
    if (mesh.subModelCollision()) {
        auto compound = physics::Shape::compound();
        addParts(mesh, mesh, glm::vec3(0.0f), *compound, false, false);
        if (compound->childCount() > 0) {
            return {compound, glm::vec3(0.0f)};
        }
        // No part takes part: the object's own box stands in, rather than an empty shape.
    } else if (mesh.polygonCollision() || (mesh.collisonAxis && !isZero(mesh.GetAxis()))) {
        if (mesh.loader && !mesh.isSubModelValid()) {
            // The whole loaded model: one triangle mesh per part, where the part sits.
            auto compound = physics::Shape::compound();
            addParts(mesh, *mesh.loader, glm::vec3(0.0f), *compound, true, true);
            if (compound->childCount() > 0) {
                return {compound, glm::vec3(0.0f)};
            }
        } else if (auto shape = overGeometry(*mesh.geometry())) {
            return {shape, glm::vec3(0.0f)};
        }
    }
    mesh.UpdateBounds();
    if (const auto base = mesh.baseShape()) {
        return {shapeOf(*base), glm::vec3(0.0f)};
    }
    const scene3d::Bounds b = mesh.bounds();
    const glm::vec3 fromBounds = b.empty() ? glm::vec3(0.0f) : b.size();
    const std::optional<double>* given[3] = {&mesh.collisionWidth, &mesh.collisionHeight, &mesh.collisionDepth};
    glm::vec3 extent;
    for (int i = 0; i < 3; ++i) {
        // An extent of 0 or less (or not a number) would make a degenerate box.
        const bool set = given[i]->has_value() && std::isfinite(**given[i]) && **given[i] > 0.0;
        const double wanted = set ? **given[i] : fromBounds[i];
        const double cap = MyMesh::maxRigedSize / std::max(std::abs(double(mesh.scale()[i])), MyMesh::epsilon);
        extent[i] = static_cast<float>(std::min(wanted, cap));
    }
    return {physics::Shape::box(extent.x, extent.y, extent.z), glm::vec3(0.0f)};
}

void MeshShapes::addParts(const MyMesh& owner, scene3d::Node& part, glm::vec3 at, physics::Shape& compound,
                          bool addOwnPosition, bool polygonMode)
{
    try {
        if (addOwnPosition) {
            at += part.position();
        }
        // The parts of a loaded model are plain meshes: they take part without a flag of their own.
        auto* shown = dynamic_cast<scene3d::Mesh*>(&part);
        auto* mesh = dynamic_cast<MyMesh*>(&part);
        const bool takes = shown && shown != &owner &&
                           !(mesh && mesh->collisionFlag().isBoolean() && !mesh->collision()) &&
                           isZero(part.rotation()) && part.scale() == glm::vec3(1.0f);
        if (takes) {
            const auto base = mesh ? mesh->baseShape() : std::nullopt;
            // A cylinder's base shape is as wide as its widest end and a torus's fills its ring:
            // among other parts they take part as they are drawn.
            if (polygonMode || !base || base->kind == BodyShape::Kind::Cylinder) {
                for (const auto& sub : shown->geometry()->subGeometries()) {
                    scene3d::Geometry single;
                    single.addSubGeometry(sub);
                    if (auto child = overGeometry(single)) {
                        compound.addChild(child, at);
                    }
                }
            } else if (auto child = shapeOf(*base)) {
                compound.addChild(child, at);
            }
            // A whole loaded model kept outside the tree is walked as if it were a child; one
            // that is a child is walked below, and a part already shown is not added twice.
            if (mesh && mesh->loader && mesh->loader->parent() != &part && !mesh->isSubModelValid()) {
                addParts(owner, *mesh->loader, at, compound, true, polygonMode);
            }
        }
        for (const auto& child : part.children()) {
            addParts(owner, *child, at, compound, true, polygonMode);
        }
    } catch (const std::exception& error) {
        spdlog::debug("{}", error.what());
    }
}

}  // namespace torvane
