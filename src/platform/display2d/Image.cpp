/*
 * Turns pictures into textures, baking a glow into the pixels once instead of filtering at each
 * draw. The padding added for the glow is kept in halo_, which localBounds takes off the texture's
 * size and draw shifts back by, so both depend on it matching the texture.
 */
#include "platform/display2d/Image.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display2d/Painter.hpp"

namespace torvane::display2d {

std::shared_ptr<Image> Image::fromPicture(raster::Picture picture, std::optional<raster::Glow> glow)
{
    if (!glow || picture.empty()) {
        return std::make_shared<Image>(std::make_shared<gfx::Texture>(std::move(picture)));
    }
    const double blur =
        std::max(std::isfinite(glow->blurX) ? glow->blurX : 0, std::isfinite(glow->blurY) ? glow->blurY : 0);
    // Half the larger blur times the quality, rounded up: a blur of 5 at quality 3 gives 7.5, so 8
    // pixels a side.
    const int halo = static_cast<int>(std::ceil(std::clamp(blur, 0.0, 510.0) / 2 * std::clamp(glow->quality, 1, 15)));
    raster::Picture padded(picture.width() + 2 * halo, picture.height() + 2 * halo);
    for (int y = 0; y < picture.height(); ++y) {
        std::copy_n(picture.row(y), picture.stride(), padded.row(y + halo) + static_cast<std::size_t>(halo) * 4);
    }
    raster::GlowFilter::apply(padded, *glow);
    auto image = std::make_shared<Image>(std::make_shared<gfx::Texture>(std::move(padded)));
    image->halo_ = halo;
    return image;
}

Bounds Image::localBounds() const
{
    if (!texture_) {
        return {};
    }
    return {0, 0, static_cast<double>(texture_->width() - 2 * halo_),
            static_cast<double>(texture_->height() - 2 * halo_)};
}

void Image::draw(Painter& painter, const glm::dmat3& matrix, double alpha)
{
    if (!texture_) {
        return;
    }
    // Moves the quad so that the picture's corner, not the glow's, lands on local (0, 0).
    const glm::dmat3 shifted = matrix * glm::dmat3(1, 0, 0, 0, 1, 0, -halo_, -halo_, 1);
    painter.drawQuad(shifted, texture_->width(), texture_->height(), tint_, alpha, texture_.get());
}

}  // namespace torvane::display2d
