/*
 * Checks and stores picture data for later upload. Both factories end in setPixels, the one place
 * where size, pixels, transparency and version change together.
 */
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

std::shared_ptr<Texture> Texture::create(int width, int height, std::vector<std::uint8_t> rgba)
{
    std::shared_ptr<Texture> t(new Texture());
    if (!t->setPixels(width, height, std::move(rgba))) return nullptr;
    return t;
}

std::shared_ptr<Texture> Texture::create(const raster::Picture& picture)
{
    const auto bytes = picture.bytes();
    return create(picture.width(), picture.height(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool Texture::setPixels(int width, int height, std::vector<std::uint8_t> rgba)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    // A 2 by 3 picture needs exactly 2 * 3 * 4 = 24 bytes. The casts come first so the product is
    // formed in std::size_t. A refusal leaves the old picture and version untouched.
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    transparent_ = false;
    for (std::size_t i = 3; i < pixels_.size(); i += 4)
        if (pixels_[i] != 255) {
            transparent_ = true;
            break;
        }
    ++version_;
    return true;
}

void Texture::dispose() { gpu_.reset(); }

}  // namespace torvane::scene3d
