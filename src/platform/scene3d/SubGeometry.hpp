#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/scene3d/Bounds.hpp"
#include "platform/scene3d/GpuSlot.hpp"

namespace torvane::scene3d {

// One run of vertex data: positions, normals and UVs in runs of three and two numbers, a second
// UV set, and triangle indices. Every change bumps `version`, which is how the renderer knows to
// upload again.
class SubGeometry {
public:
    SubGeometry() = default;
    SubGeometry(const SubGeometry&) = delete;
    SubGeometry& operator=(const SubGeometry&) = delete;

    const std::vector<float>& positions() const { return positions_; }
    const std::vector<float>& normals() const { return normals_; }
    const std::vector<float>& uvs() const { return uvs_; }
    const std::vector<float>& secondUvs() const { return secondUvs_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }

    // Normals are derived again from the faces after a position or index change unless they
    // were given explicitly after it, or automatic normals are off.
    void setPositions(std::vector<float> positions);
    void setNormals(std::vector<float> normals);
    void setUvs(std::vector<float> uvs);
    void setSecondUvs(std::vector<float> uvs);
    // Indices that point past the vertices are dropped with their triangle.
    void setIndices(std::vector<std::uint32_t> indices);
    // Replaces everything at once; normals of the wrong length are derived from the faces.
    void assign(std::vector<float> positions, std::vector<float> normals, std::vector<float> uvs,
                std::vector<std::uint32_t> indices);

    // On (the default): normals follow the faces, derived at once and after every position or
    // index change. Off: the normals there are stay while they fit the vertices.
    bool autoDeriveNormals() const { return autoNormals_; }
    void setAutoDeriveNormals(bool on);

    std::size_t vertexCount() const { return positions_.size() / 3; }
    std::size_t triangleCount() const { return indices_.size() / 3; }
    glm::vec3 vertex(std::size_t i) const;
    Bounds bounds() const;

    void scaleUv(float u, float v);
    void translate(const glm::vec3& offset);
    void applyTransform(const glm::mat4& m);
    // Swaps the winding and turns the normals round, so the faces show their other side.
    void invertFaces();

    std::shared_ptr<SubGeometry> clone() const;
    // Releases the vertex data and the GPU copy.
    void dispose();

    std::uint64_t version() const { return version_; }
    std::unique_ptr<GpuSlot>& gpuSlot() { return gpu_; }

private:
    void deriveNormals();
    std::vector<std::uint32_t> validTriangles(std::vector<std::uint32_t> indices) const;
    void changed() { ++version_; }

    std::vector<float> positions_;
    std::vector<float> normals_;
    std::vector<float> uvs_;
    std::vector<float> secondUvs_;
    std::vector<std::uint32_t> indices_;
    std::uint64_t version_ = 1;
    bool autoNormals_ = true;
    std::unique_ptr<GpuSlot> gpu_;
};

}  // namespace torvane::scene3d
