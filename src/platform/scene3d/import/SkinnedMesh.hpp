#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/scene3d/GpuSlot.hpp"
#include "platform/scene3d/Mesh.hpp"

namespace torvane::scene3d {

// A mesh whose vertices follow a skeleton. The bind pose is kept beside the live geometry. When
// the skeleton fits the shader's joint limit the animator hands the pose to the renderer as joint
// matrices and the GPU skins the bind pose; otherwise it rewrites the live geometry on the CPU.
// GPU skinning leaves the live geometry (and so picking and bounds) at the bind pose. A copy gets
// its own live geometry, so two copies can play different animations.
class SkinnedMesh : public Mesh {
public:
    static constexpr int kInfluences = 4;  // joints per vertex; unused slots weigh 0
    // What one draw can take; the renderer's shader is built for this many.
    static constexpr std::size_t kMaxGpuJoints = 48;

    enum class Skinning { Gpu, Cpu };

    struct Skin {
        std::vector<float> bindPositions;
        std::vector<float> bindNormals;
        std::vector<std::uint16_t> joints;  // kInfluences per vertex
        std::vector<float> weights;         // kInfluences per vertex
    };

    SkinnedMesh(std::shared_ptr<Geometry> geometry, std::vector<std::shared_ptr<const Skin>> skins,
                std::shared_ptr<Material> material = nullptr);

    // One per sub-geometry, in order.
    const std::vector<std::shared_ptr<const Skin>>& skins() const { return skins_; }

    // Gpu (the default) asks for GPU skinning wherever the skeleton fits; Cpu always skins on the CPU.
    Skinning skinning() const { return skinning_; }
    void setSkinning(Skinning s) { skinning_ = s; }

    // The pose for the GPU: model-space skinning matrices by joint. Empty while the CPU skins
    // (or before the first pose), so the live geometry is drawn as it is.
    const std::vector<glm::mat4>& jointMatrices() const { return jointMatrices_; }
    void setJointMatrices(std::vector<glm::mat4> matrices) { jointMatrices_ = std::move(matrices); }
    bool skinnedOnGpu() const { return !jointMatrices_.empty(); }

    // GPU copies of the bind pose with joints and weights, one per sub-geometry.
    std::vector<std::unique_ptr<GpuSlot>>& skinSlots() { return skinSlots_; }

    std::shared_ptr<Node> clone() const override;

private:
    std::vector<std::shared_ptr<const Skin>> skins_;
    Skinning skinning_ = Skinning::Gpu;
    std::vector<glm::mat4> jointMatrices_;
    std::vector<std::unique_ptr<GpuSlot>> skinSlots_;
};

}  // namespace torvane::scene3d
