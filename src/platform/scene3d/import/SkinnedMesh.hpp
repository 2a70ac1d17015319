#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene3d/Mesh.hpp"

namespace torvane::scene3d {

// A mesh whose vertices follow a skeleton. The bind pose is kept beside the live geometry, which
// the skeleton animator rewrites on the CPU each update. A copy gets its own live geometry, so
// two copies can play different animations.
class SkinnedMesh : public Mesh {
public:
    static constexpr int kInfluences = 4;  // joints per vertex; unused slots weigh 0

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

    std::shared_ptr<Node> clone() const override;

private:
    std::vector<std::shared_ptr<const Skin>> skins_;
};

}  // namespace torvane::scene3d
