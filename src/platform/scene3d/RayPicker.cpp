#include "platform/scene3d/RayPicker.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "platform/scene3d/SpriteGeometry.hpp"

namespace torvane::scene3d {

namespace {

struct Search {
    const Ray& sceneRay;
    PickScope scope;
    const glm::mat4* cameraPose;
    std::optional<PickHit> best;
};

// Flat boxes (a plane) have no thickness; give them a hair so edge rays do not slip through.
Bounds padded(const Bounds& b)
{
    const glm::vec3 pad = glm::vec3(glm::max(glm::length(b.size()), 1.0f) * 1e-4f);
    return {b.min() - pad, b.max() + pad};
}

void testMesh(Mesh& mesh, const glm::mat4& toScene, Search& s)
{
    // A scale of 0 on some axis flattens the mesh and leaves no inverse: test it in scene space.
    const bool flat = std::fabs(glm::determinant(glm::mat3(toScene))) < 1e-12f;
    const glm::mat4 toLocal = flat ? glm::mat4(1.0f) : glm::inverse(toScene);
    const Ray local = flat ? s.sceneRay : s.sceneRay.transformed(toLocal);
    const Bounds box = flat ? mesh.geometry()->bounds().transformed(toScene) : mesh.geometry()->bounds();
    const auto enter = local.intersectBounds(padded(box));
    if (!enter || (s.best && *enter > s.best->distance)) return;
    const auto corner = [&](glm::vec3 p) { return flat ? glm::vec3(toScene * glm::vec4(p, 1.0f)) : p; };

    auto& subs = mesh.subMeshes();
    for (std::size_t si = 0; si < subs.size(); ++si) {
        const SubGeometry& g = *subs[si].subGeometry();
        const auto& idx = g.indices();
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            const glm::vec3 a = corner(g.vertex(idx[t])), b = corner(g.vertex(idx[t + 1])),
                            c = corner(g.vertex(idx[t + 2]));
            const auto hit = local.intersectTriangle(a, b, c);
            if (!hit || (s.best && hit->distance >= s.best->distance)) continue;
            PickHit h;
            h.mesh = std::dynamic_pointer_cast<Mesh>(mesh.weak_from_this().lock());
            if (!h.mesh) return;
            h.distance = hit->distance;
            h.localPosition = flat ? g.vertex(idx[t]) * (1 - hit->u - hit->v) + g.vertex(idx[t + 1]) * hit->u +
                                         g.vertex(idx[t + 2]) * hit->v
                                   : local.at(hit->distance);
            h.scenePosition = s.sceneRay.at(hit->distance);
            glm::vec3 n = glm::cross(b - a, c - a);
            if (!flat) n = glm::transpose(glm::inverse(glm::mat3(toScene))) * n;
            n = glm::normalize(n);
            if (glm::dot(n, s.sceneRay.direction()) > 0.0f) n = -n;
            h.sceneNormal = n;
            const auto& uvs = g.uvs();
            if (uvs.size() >= g.vertexCount() * 2) {
                const auto uv = [&](std::uint32_t i) { return glm::vec2(uvs[i * 2], uvs[i * 2 + 1]); };
                h.uv = uv(idx[t]) * (1 - hit->u - hit->v) + uv(idx[t + 1]) * hit->u + uv(idx[t + 2]) * hit->v;
            }
            h.subMeshIndex = si;
            h.triangleIndex = t / 3;
            s.best = std::move(h);
        }
    }
}

void walk(Node& node, const glm::mat4& parentToScene, Search& s)
{
    if (!node.visible()) return;
    auto* mesh = dynamic_cast<Mesh*>(&node);
    const glm::mat4 toScene = mesh && mesh->facesCamera() && s.cameraPose
                                  ? faceCamera(parentToScene * node.transform(), *s.cameraPose)
                                  : parentToScene * node.transform();
    if (mesh)
        if (s.scope == PickScope::AllMeshes || mesh->mouseEnabled()) testMesh(*mesh, toScene, s);
    for (const auto& child : node.children()) walk(*child, toScene, s);
}

}  // namespace

std::optional<PickHit> RayPicker::pick(Node& root, const Ray& sceneRay, PickScope scope, const glm::mat4* cameraPose)
{
    if (glm::length(sceneRay.direction()) == 0.0f) return std::nullopt;
    const Ray ray(sceneRay.origin(), glm::normalize(sceneRay.direction()));
    Search s{ray, scope, cameraPose, std::nullopt};
    // The root's own transform places the scene; its parent (if any) is not part of the search.
    walk(root, glm::mat4(1.0f), s);
    return std::move(s.best);
}

}  // namespace torvane::scene3d
