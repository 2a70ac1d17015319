/*
 * Gathers vertices in three parallel lists and triangles as indices into them, then flattens them
 * into the float arrays a sub-geometry takes. Shapes call vertex() first and pass the indices it
 * returns to triangle() or quad(); grid() does both steps itself.
 */
#include "platform/scene3d/MeshBuilder.hpp"

#include <glm/geometric.hpp>

namespace torvane::scene3d {

std::uint32_t MeshBuilder::vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv)
{
    positions_.push_back(position);
    normals_.push_back(normal);
    uvs_.push_back(uv);
    return static_cast<std::uint32_t>(positions_.size() - 1);
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const glm::vec3 face = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    const glm::vec3 outward = normals_[a] + normals_[b] + normals_[c];
    // A face normal pointing against the summed corner normals means the winding is reversed. With
    // corners (0,0,0), (0,1,0), (1,0,0) and normals along +z, the cross product is (0,0,-1), the
    // dot product is -3, and b and c are swapped.
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    indices_.insert(indices_.end(), {a, b, c});
}

void MeshBuilder::quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    triangle(a, b, c);
    triangle(a, c, d);
}

void MeshBuilder::grid(const glm::vec3& corner, const glm::vec3& uAxis, const glm::vec3& vAxis, const glm::vec3& normal,
                       int su, int sv)
{
    // Indices are offset by the vertices already present, so several grids can go into one
    // builder.
    const auto first = static_cast<std::uint32_t>(positions_.size());
    for (int j = 0; j <= sv; ++j) {
        for (int i = 0; i <= su; ++i) {
            const float fu = static_cast<float>(i) / static_cast<float>(su);
            const float fv = static_cast<float>(j) / static_cast<float>(sv);
            vertex(corner + uAxis * fu + vAxis * fv, normal, {fu, 1.0f - fv});
        }
    }
    const auto row = static_cast<std::uint32_t>(su + 1);
    for (int j = 0; j < sv; ++j) {
        for (int i = 0; i < su; ++i) {
            // For su = 2, sv = 1 and first = 0 a row has 3 vertices, and the second cell becomes
            // quad(1, 2, 5, 4).
            const std::uint32_t a = first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            quad(a, a + 1, a + 1 + row, a + row);
        }
    }
}

void MeshBuilder::writeTo(SubGeometry& sub)
{
    std::vector<float> p, n, uv;
    p.reserve(positions_.size() * 3);
    n.reserve(positions_.size() * 3);
    uv.reserve(positions_.size() * 2);
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        p.insert(p.end(), {positions_[i].x, positions_[i].y, positions_[i].z});
        n.insert(n.end(), {normals_[i].x, normals_[i].y, normals_[i].z});
        uv.insert(uv.end(), {uvs_[i].x, uvs_[i].y});
    }
    sub.assign(std::move(p), std::move(n), std::move(uv), std::move(indices_));
    // The indices were moved out, so clear() puts the list in a known state; the vertex lists were
    // copied and stay.
    indices_.clear();
}

}  // namespace torvane::scene3d
