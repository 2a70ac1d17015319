#pragma once

#include <memory>

#include "platform/scene3d/Mesh.hpp"

namespace torvane::scene3d {

enum class MergeSources { Keep, Release };

// Bakes every mesh under a container into one mesh: vertices are taken into the container's
// space and gathered into one sub-geometry per material, so a static group draws in a few calls.
class MeshMerge {
public:
    // The merged mesh sits where the container is (its transform is the container's own).
    // With Release the source meshes leave the tree and are disposed.
    static std::shared_ptr<Mesh> merge(Node& container, MergeSources sources = MergeSources::Keep);
};

}  // namespace torvane::scene3d
