/*
 * Flattens the meshes below a container into a single mesh with one sub-geometry per distinct
 * material. gather() walks the tree depth first, appending transformed vertices to the bucket of
 * their material and noting each mesh it meets. merge() then turns the buckets into sub-geometries
 * in the same order, and releases the noted meshes if asked to.
 */
#include "platform/scene3d/MeshMerge.hpp"

#include <glm/matrix.hpp>

#include <algorithm>

namespace torvane::scene3d {

namespace {

struct Bucket {
    std::shared_ptr<Material> material;
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;
};

// The container's own geometry is not taken when it is itself a mesh, since the walk starts at its
// children. toContainer maps the space of node into the container's.
void gather(Node& node, const glm::mat4& toContainer, std::vector<Bucket>& buckets,
            std::vector<std::shared_ptr<Mesh>>& sources)
{
    for (const auto& child : node.children()) {
        const glm::mat4 m = toContainer * child->transform();
        if (auto mesh = std::dynamic_pointer_cast<Mesh>(child)) {
            sources.push_back(mesh);
            // The inverse transpose keeps normals perpendicular under uneven scale. With scale
            // (2,1,1), normal (1,1,0) becomes (0.5,1,0), still at right angles to the edge
            // (1,-1,0), which becomes (2,-1,0).
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
            const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
            for (auto& sub : mesh->subMeshes()) {
                const auto material = mesh->materialOf(sub);
                auto it = std::find_if(buckets.begin(), buckets.end(),
                                       [&](const Bucket& b) { return b.material == material; });
                if (it == buckets.end()) it = buckets.insert(buckets.end(), Bucket{material, {}, {}, {}, {}});
                const SubGeometry& g = *sub.subGeometry();
                // Taken before this sub-mesh's vertices are appended, because its indices count
                // from 0 while the bucket may already hold others.
                const auto base = static_cast<std::uint32_t>(it->positions.size() / 3);
                // Without two UV floats for each vertex the whole sub-mesh gets (0,0), which keeps
                // the bucket's arrays parallel.
                const bool hasUv = g.uvs().size() >= g.vertexCount() * 2;
                for (std::size_t i = 0; i < g.vertexCount(); ++i) {
                    const glm::vec3 p = glm::vec3(m * glm::vec4(g.vertex(i), 1.0f));
                    glm::vec3 n =
                        normalMatrix * glm::vec3(g.normals()[i * 3], g.normals()[i * 3 + 1], g.normals()[i * 3 + 2]);
                    if (glm::length(n) > 0.0f) n = glm::normalize(n);
                    it->positions.insert(it->positions.end(), {p.x, p.y, p.z});
                    it->normals.insert(it->normals.end(), {n.x, n.y, n.z});
                    // The sub-mesh's UV scale is baked in, since the merged sub-mesh has one of its own.
                    const glm::vec2 uv =
                        hasUv ? glm::vec2(g.uvs()[i * 2], g.uvs()[i * 2 + 1]) * sub.uvScale() : glm::vec2(0.0f);
                    it->uvs.insert(it->uvs.end(), {uv.x, uv.y});
                }
                const auto& idx = g.indices();
                // A mirroring transform reverses the winding, so the last two corners are swapped:
                // 0, 1, 2 is stored as 0, 2, 1. One or two leftover indices at the end are
                // ignored.
                for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
                    it->indices.push_back(base + idx[t]);
                    it->indices.push_back(base + idx[mirrored ? t + 2 : t + 1]);
                    it->indices.push_back(base + idx[mirrored ? t + 1 : t + 2]);
                }
            }
        }
        gather(*child, m, buckets, sources);
    }
}

}  // namespace

std::shared_ptr<Mesh> MeshMerge::merge(Node& container, MergeSources sources)
{
    std::vector<Bucket> buckets;
    std::vector<std::shared_ptr<Mesh>> found;
    gather(container, glm::mat4(1.0f), buckets, found);

    auto geometry = std::make_shared<Geometry>();
    for (auto& b : buckets) {
        auto sub = std::make_shared<SubGeometry>();
        sub->assign(std::move(b.positions), std::move(b.normals), std::move(b.uvs), std::move(b.indices));
        geometry->addSubGeometry(std::move(sub));
    }
    auto merged = std::make_shared<Mesh>(geometry, buckets.empty() ? nullptr : buckets.front().material);
    auto& subs = merged->subMeshes();
    // Pairs by position: sub-mesh i must belong to bucket i. Only the arrays were moved out of the
    // buckets, so their materials can still be read.
    for (std::size_t i = 0; i < subs.size(); ++i) subs[i].setMaterial(buckets[i].material);
    merged->setName(container.name());
    // The merged mesh has a zero pivot, so a pivot on the container ends up in the merged
    // position.
    merged->setTransform(container.transform());

    // Disposing waits until the walk is over because it changes the child lists; found keeps the
    // meshes alive once their parents let go.
    if (sources == MergeSources::Release)
        for (const auto& mesh : found) mesh->dispose();
    return merged;
}

}  // namespace torvane::scene3d
