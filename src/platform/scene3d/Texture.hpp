#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/raster/Picture.hpp"
#include "platform/scene3d/GpuSlot.hpp"

namespace torvane::scene3d {

// A picture for materials: RGBA, 8 bits a channel, rows from the top. It goes to the GPU the
// first time a material that uses it is drawn, and again after each change.
class Texture {
public:
    // Null when the size is not positive or the pixel data does not match it.
    static std::shared_ptr<Texture> create(int width, int height, std::vector<std::uint8_t> rgba);
    // Null for an empty picture.
    static std::shared_ptr<Texture> create(const raster::Picture& picture);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    bool setPixels(int width, int height, std::vector<std::uint8_t> rgba);
    // True when any pixel is not fully opaque.
    bool hasTransparency() const { return transparent_; }

    std::uint64_t version() const { return version_; }
    std::unique_ptr<GpuSlot>& gpuSlot() { return gpu_; }
    void dispose();

    // Larger pictures are refused: no GPU the player runs on takes them.
    static constexpr int kMaxSide = 8192;

private:
    Texture() = default;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    bool transparent_ = false;
    std::uint64_t version_ = 1;
    std::unique_ptr<GpuSlot> gpu_;
};

}  // namespace torvane::scene3d
