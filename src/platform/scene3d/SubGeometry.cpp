/*
 * Keeps vertex arrays and triangle indices consistent with each other while they are replaced or
 * edited. Positions are cut to whole vertices, indices are filtered against the vertex count, and
 * normals are derived from the surviving triangles, in that order, since each step relies on the
 * one before. UV arrays are stored as given, without a length check. Edits that take effect end in
 * changed(), which raises the version.
 */
#include "platform/scene3d/SubGeometry.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

void SubGeometry::setPositions(std::vector<float> positions)
{
    // Integer division drops an incomplete last vertex: 10 numbers become 9.
    positions.resize(positions.size() / 3 * 3);
    positions_ = std::move(positions);
    // The old indices are filtered again because there may now be fewer vertices. This also
    // refreshes the normals and the version. Triangles dropped here do not return if the vertices
    // grow later.
    setIndices(std::move(indices_));
}

void SubGeometry::setNormals(std::vector<float> normals)
{
    if (normals.size() != positions_.size()) {
        deriveNormals();
    } else {
        normals_ = std::move(normals);
    }
    changed();
}

void SubGeometry::setUvs(std::vector<float> uvs)
{
    uvs_ = std::move(uvs);
    changed();
}

void SubGeometry::setSecondUvs(std::vector<float> uvs)
{
    secondUvs_ = std::move(uvs);
    changed();
}

void SubGeometry::setIndices(std::vector<std::uint32_t> indices)
{
    indices_ = validTriangles(std::move(indices));
    // With automatic normals off, normals are still derived when their count no longer fits the
    // positions.
    if (autoNormals_ || normals_.size() != positions_.size()) deriveNormals();
    changed();
}

void SubGeometry::setAutoDeriveNormals(bool on)
{
    autoNormals_ = on;
    if (on) {
        deriveNormals();
        changed();
    }
}

std::vector<std::uint32_t> SubGeometry::validTriangles(std::vector<std::uint32_t> indices) const
{
    const std::size_t count = vertexCount();
    std::size_t out = 0;
    // Compacts in place: out never overtakes i, so nothing unread is overwritten. With 4 vertices,
    // 0 1 2 2 3 9 keeps only 0 1 2. One or two leftover indices at the end go too.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] < count && indices[i + 1] < count && indices[i + 2] < count) {
            indices[out++] = indices[i];
            indices[out++] = indices[i + 1];
            indices[out++] = indices[i + 2];
        }
    }
    indices.resize(out);
    return indices;
}

void SubGeometry::assign(std::vector<float> positions, std::vector<float> normals, std::vector<float> uvs,
                         std::vector<std::uint32_t> indices)
{
    positions.resize(positions.size() / 3 * 3);
    positions_ = std::move(positions);
    normals_.clear();
    secondUvs_.clear();
    uvs_ = std::move(uvs);
    // Must follow the new positions, whose count it checks against, and come before deriveNormals,
    // which uses the indices unchecked.
    indices_ = validTriangles(std::move(indices));
    if (normals.size() == positions_.size()) {
        normals_ = std::move(normals);
    } else {
        deriveNormals();
    }
    changed();
}

glm::vec3 SubGeometry::vertex(std::size_t i) const
{
    return {positions_[i * 3], positions_[i * 3 + 1], positions_[i * 3 + 2]};
}

Bounds SubGeometry::bounds() const
{
    Bounds b;
    for (std::size_t i = 0; i < vertexCount(); ++i) b.extend(vertex(i));
    return b;
}

void SubGeometry::deriveNormals()
{
    // Area-weighted face normals summed per vertex. Front faces wind clockwise as seen from
    // the front, so cross(b - a, c - a) points out of the front.
    std::vector<glm::vec3> sum(vertexCount(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const glm::vec3 a = vertex(indices_[i]), b = vertex(indices_[i + 1]), c = vertex(indices_[i + 2]);
        // The cross product is left unnormalised: its length is twice the triangle's area, which
        // is what weights larger faces more.
        const glm::vec3 n = glm::cross(b - a, c - a);
        for (int k = 0; k < 3; ++k) sum[indices_[i + k]] += n;
    }
    normals_.resize(positions_.size());
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const float len = glm::length(sum[i]);
        // A vertex in no triangle, or one whose faces cancel out, gets straight up instead of a
        // division by zero.
        const glm::vec3 n = len > 0.0f ? sum[i] / len : glm::vec3(0, 1, 0);
        normals_[i * 3] = n.x;
        normals_[i * 3 + 1] = n.y;
        normals_[i * 3 + 2] = n.z;
    }
}

void SubGeometry::scaleUv(float u, float v)
{
    if (!isFinite(u) || !isFinite(v)) return;
    for (std::size_t i = 0; i + 1 < uvs_.size(); i += 2) {
        uvs_[i] *= u;
        uvs_[i + 1] *= v;
    }
    changed();
}

void SubGeometry::translate(const glm::vec3& offset)
{
    if (!isFinite(offset)) return;
    for (std::size_t i = 0; i < positions_.size(); i += 3) {
        positions_[i] += offset.x;
        positions_[i + 1] += offset.y;
        positions_[i + 2] += offset.z;
    }
    changed();
}

void SubGeometry::applyTransform(const glm::mat4& m)
{
    // Every column is checked before anything is written, so a refused matrix leaves the data and
    // version as they were.
    for (int c = 0; c < 4; ++c)
        if (!isFinite(glm::vec3(m[c])) || !std::isfinite(m[c][3])) return;
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling X by 2 turns
    // (1, 1, 0) into (0.5, 1, 0) before it is normalised again.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    for (std::size_t i = 0; i < vertexCount(); ++i) {
        const glm::vec3 p = glm::vec3(m * glm::vec4(vertex(i), 1.0f));
        positions_[i * 3] = p.x;
        positions_[i * 3 + 1] = p.y;
        positions_[i * 3 + 2] = p.z;
        if (normals_.size() == positions_.size()) {
            glm::vec3 n = normalMatrix * glm::vec3(normals_[i * 3], normals_[i * 3 + 1], normals_[i * 3 + 2]);
            const float len = glm::length(n);
            if (len > 0.0f) n /= len;
            normals_[i * 3] = n.x;
            normals_[i * 3 + 1] = n.y;
            normals_[i * 3 + 2] = n.z;
        }
    }
    // A mirroring matrix turns every face inside out; swap the winding back.
    if (glm::determinant(glm::mat3(m)) < 0.0f)
        for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) std::swap(indices_[i + 1], indices_[i + 2]);
    changed();
}

void SubGeometry::invertFaces()
{
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) std::swap(indices_[i + 1], indices_[i + 2]);
    for (float& n : normals_) n = -n;
    changed();
}

std::shared_ptr<SubGeometry> SubGeometry::clone() const
{
    // The copy has its own version count and an empty GPU slot, so it shares nothing with the
    // source.
    auto copy = std::make_shared<SubGeometry>();
    copy->positions_ = positions_;
    copy->normals_ = normals_;
    copy->uvs_ = uvs_;
    copy->secondUvs_ = secondUvs_;
    copy->indices_ = indices_;
    copy->autoNormals_ = autoNormals_;
    return copy;
}

void SubGeometry::dispose()
{
    positions_.clear();
    normals_.clear();
    uvs_.clear();
    secondUvs_.clear();
    indices_.clear();
    gpu_.reset();
    changed();
}

}  // namespace torvane::scene3d
