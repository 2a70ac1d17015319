#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace torvane::raster {

// One colour in straight (not premultiplied) alpha, 8 bits per channel.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;

    // 0xAARRGGBB, the form scripts write colours in.
    static Rgba fromArgb(std::uint32_t argb);
    // 0xRRGGBB with a separate alpha in 0..1.
    static Rgba fromRgb(std::uint32_t rgb, double alpha = 1.0);
    std::uint32_t argb() const;
};

// A picture in memory: RGBA8, top row first, straight alpha. Decoders, encoders, the text and
// vector painters and the scaler all meet on this one layout; the GPU upload takes it as is.
class Picture {
public:
    // The most pixels a decoded or created picture may hold (64 Mpx, 256 MiB); a header that
    // asks for more is refused before anything is allocated.
    static constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

    Picture() = default;
    // Throws std::invalid_argument for a size above kMaxPixels. Pixels start as `fill`.
    Picture(int width, int height, Rgba fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

    std::span<std::uint8_t> bytes() { return pixels_; }
    std::span<const std::uint8_t> bytes() const { return pixels_; }
    std::uint8_t* row(int y) { return pixels_.data() + stride() * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const { return pixels_.data() + stride() * static_cast<std::size_t>(y); }

    void fill(Rgba colour);
    // Out-of-range coordinates read transparent black and write nothing.
    Rgba pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba colour);

    // True when every pixel is fully opaque (alpha 255).
    bool opaque() const;

    friend bool operator==(const Picture&, const Picture&) = default;

    // Checks a size against kMaxPixels; used by every producer of pictures.
    static bool sizeAllowed(std::uint64_t width, std::uint64_t height);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace torvane::raster
