#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/scene3d/Node.hpp"
#include "platform/scene3d/Texture.hpp"
#include "platform/scene3d/import/Skeleton.hpp"
#include "platform/scene3d/import/SkeletonAnimationState.hpp"

namespace torvane::raster {
class PictureBudget;
}

namespace torvane::scene3d {

// What an .awd file holds, in scene terms.
struct AwdModel {
    // The file's top-level scene nodes in file order: meshes (SkinnedMesh when weighted) and
    // containers holding their children.
    std::vector<std::shared_ptr<Node>> parts;
    std::shared_ptr<Skeleton> skeleton;  // the file's last skeleton; null without one
    // Clips played on that skeleton, when the file names no animator.
    std::vector<std::shared_ptr<SkeletonAnimationState>> animations;
    // Each animator the file names: its skeleton, the clips of its animation set and the
    // meshes it drives (skinned to that skeleton).
    struct Animator {
        std::string name;
        std::shared_ptr<Skeleton> skeleton;
        std::vector<std::shared_ptr<SkeletonAnimationState>> animations;
        std::vector<std::shared_ptr<Node>> targets;
    };
    std::vector<Animator> animators;
    // A picture file a material names, relative to the model's folder, and the texture that
    // shows it: opaque white until the owner loads the file into it.
    struct TextureFile {
        std::string path;
        std::shared_ptr<Texture> texture;
    };
    std::vector<TextureFile> textureFiles;
};

// Reads binary .awd 2.x models (uncompressed, zlib or LZMA bodies) from memory: geometry,
// containers, meshes, materials with embedded pictures, skeletons, poses, skeleton clips,
// animation sets and skeleton animators. Every length,
// count, offset and index is checked against the bytes that hold it; a damaged file is an
// ImportError naming the block, never a read outside the buffer. Blocks of kinds a model does
// not need are skipped by their length.
class AwdReader {
public:
    // A body that inflates past this is refused.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

    static bool looksLikeAwd(std::span<const std::uint8_t> bytes);
    // Embedded pictures take their share of `pictureBudget` when one is given; one past it is
    // left white, like one that does not decode.
    static AwdModel read(std::span<const std::uint8_t> bytes, raster::PictureBudget* pictureBudget = nullptr);
};

}  // namespace torvane::scene3d
