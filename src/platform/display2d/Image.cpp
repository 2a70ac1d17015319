#include "platform/display2d/Image.hpp"

#include "platform/display2d/Painter.hpp"

namespace torvane::display2d {

std::shared_ptr<Image> Image::fromPicture(raster::Picture picture)
{
    return std::make_shared<Image>(std::make_shared<gfx::Texture>(std::move(picture)));
}

Bounds Image::localBounds() const
{
    if (!texture_) {
        return {};
    }
    return {0, 0, static_cast<double>(texture_->width()), static_cast<double>(texture_->height())};
}

void Image::draw(Painter& painter, const glm::dmat3& matrix, double alpha)
{
    if (texture_) {
        painter.drawQuad(matrix, texture_->width(), texture_->height(), tint_, alpha, texture_.get());
    }
}

}  // namespace torvane::display2d
