#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene3d/SubGeometry.hpp"

namespace torvane::scene3d {

// Collects the vertices and triangles of a generated shape and writes them into a sub-geometry.
// Triangles are wound from their corners' normals, so generators need not track orientation.
class MeshBuilder {
public:
    std::uint32_t vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv);
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Two triangles over the quad a-b-c-d (corners in order round the edge).
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    // A flat grid from corner along u and v, split into su x sv cells; UV v runs against vAxis so
    // that the picture stands upright when vAxis points up.
    void grid(const glm::vec3& corner, const glm::vec3& uAxis, const glm::vec3& vAxis, const glm::vec3& normal, int su,
              int sv);
    void writeTo(SubGeometry& sub);

private:
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace torvane::scene3d
