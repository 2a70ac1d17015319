#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/import/Skeleton.hpp"
#include "platform/scene3d/import/SkeletonAnimationState.hpp"

namespace torvane::scene3d {

// What one model or animation file holds, in scene terms.
struct ImportedModel {
    // One mesh per part of the file, vertices in model space (skinned parts are SkinnedMesh).
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::shared_ptr<Skeleton> skeleton;  // null for a file without joints
    std::vector<std::shared_ptr<SkeletonAnimationState>> animations;
};

// Reads OBJ, 3DS, MD5 mesh and MD5 animation files from memory through Assimp. The file's own
// references to other files (an MD5 mesh's animation, an OBJ's material library) are not
// followed: models arrive as one address each. Every failure is an ImportError.
class ModelImporter {
public:
    // `extension` without the dot, any case: "obj", "3ds", "md5mesh", "md5anim".
    static bool supports(const std::string& extension);
    static ImportedModel import(std::span<const std::uint8_t> bytes, const std::string& extension);
};

}  // namespace torvane::scene3d
