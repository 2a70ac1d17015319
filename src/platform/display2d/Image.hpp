#pragma once

#include <memory>

#include "platform/display2d/DisplayObject.hpp"
#include "platform/gfx/Texture.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::display2d {

// A texture shown at its own size (scaled by the object's placement). The texture may be
// shared by many images; one made from a picture uploads on its first draw.
class Image : public DisplayObject {
public:
    explicit Image(std::shared_ptr<gfx::Texture> texture) : texture_(std::move(texture)) {}
    static std::shared_ptr<Image> fromPicture(raster::Picture picture);

    const std::shared_ptr<gfx::Texture>& texture() const { return texture_; }
    void setTexture(std::shared_ptr<gfx::Texture> texture) { texture_ = std::move(texture); }
    // Multiplies the texture's colour; white leaves it as it is.
    void setTint(raster::Rgba tint) { tint_ = tint; }

    Bounds localBounds() const override;

protected:
    void draw(Painter& painter, const glm::dmat3& matrix, double alpha) override;

private:
    std::shared_ptr<gfx::Texture> texture_;
    raster::Rgba tint_{255, 255, 255, 255};
};

}  // namespace torvane::display2d
