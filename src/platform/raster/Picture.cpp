/*
 * Packs colours to and from 32-bit ARGB and guards the pixel store of a picture. The constructor
 * checks the size before it allocates, and pixel and setPixel check their coordinates before using
 * row, which checks nothing.
 */
#include "platform/raster/Picture.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace torvane::raster {

Rgba Rgba::fromArgb(std::uint32_t argb)
{
    // Each cast keeps the low byte: 0x80FF4000 gives r 255, g 64, b 0, a 128.
    return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
}

Rgba Rgba::fromRgb(std::uint32_t rgb, double alpha)
{
    Rgba c = fromArgb(rgb);
    const double a = std::clamp(alpha, 0.0, 1.0);  // NaN lands on 0 through the comparison
    // Adding 0.5 rounds to nearest, so 0.5 becomes 128. This replaces whatever stood in the top
    // byte of rgb.
    c.a = static_cast<std::uint8_t>(a == a ? a * 255.0 + 0.5 : 0.0);
    return c;
}

std::uint32_t Rgba::argb() const
{
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

bool Picture::sizeAllowed(std::uint64_t width, std::uint64_t height)
{
    // Bounding each side first keeps the product within 2^52, so it cannot overflow.
    return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

Picture::Picture(int width, int height, Rgba fillColour)
{
    // Tested while still signed, since sizeAllowed takes unsigned numbers.
    if (width < 0 || height < 0 || !sizeAllowed(width, height))
        throw std::invalid_argument("picture size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " is out of range");
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * height * 4);
    fill(fillColour);
}

void Picture::fill(Rgba c)
{
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = c.r;
        pixels_[i + 1] = c.g;
        pixels_[i + 2] = c.b;
        pixels_[i + 3] = c.a;
    }
}

Rgba Picture::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Picture::setPixel(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

bool Picture::opaque() const
{
    // Looks at alpha bytes only; an empty picture counts as opaque.
    for (std::size_t i = 3; i < pixels_.size(); i += 4)
        if (pixels_[i] != 255) return false;
    return true;
}

}  // namespace torvane::raster
