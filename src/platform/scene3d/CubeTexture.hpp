#pragma once

#include <array>
#include <memory>

#include "platform/raster/Picture.hpp"
#include "platform/scene3d/GpuSlot.hpp"
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

// Six square pictures of one size around a point, for the sky box and environment reflections.
// Faces in the order +X, -X, +Y, -Y, +Z, -Z; each is seen upright from the centre with +Y up
// (the top face with +Z up, the bottom with -Z up). Once disposed it stays empty: whoever still
// refers to it draws nothing with it.
class CubeTexture {
public:
    enum Face { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };
    static constexpr int kFaces = 6;

    // Null unless all six faces are present, square and of one size.
    static std::shared_ptr<CubeTexture> create(std::array<std::shared_ptr<Texture>, kFaces> faces);
    // Every face scaled to size x size (the usual way: pictures of any size, one cube).
    static std::shared_ptr<CubeTexture> create(const std::array<const raster::Picture*, kFaces>& faces, int size);
    // The same picture on all six faces.
    static std::shared_ptr<CubeTexture> fromOnePicture(const raster::Picture& picture, int size);

    int size() const { return size_; }
    const std::shared_ptr<Texture>& face(int i) const { return faces_[static_cast<std::size_t>(i)]; }
    bool disposed() const { return disposed_; }
    // Lets go of the pictures and the GPU copy.
    void dispose();

    std::unique_ptr<GpuSlot>& gpuSlot() { return gpu_; }

private:
    CubeTexture() = default;

    std::array<std::shared_ptr<Texture>, kFaces> faces_;
    int size_ = 0;
    bool disposed_ = false;
    std::unique_ptr<GpuSlot> gpu_;
};

}  // namespace torvane::scene3d
