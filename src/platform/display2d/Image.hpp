#pragma once

#include <memory>
#include <optional>

#include "platform/display2d/DisplayObject.hpp"
#include "platform/gfx/Texture.hpp"
#include "platform/raster/GlowFilter.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::display2d {

// A texture shown at its own size (scaled by the object's placement). The texture may be
// shared by many images; one made from a picture uploads on its first draw.
class Image : public DisplayObject {
public:
    explicit Image(std::shared_ptr<gfx::Texture> texture) : texture_(std::move(texture)) {}
    // With a glow, the picture grows by the halo on every side; the halo hangs outside the
    // image's own bounds, so placement and hit tests stay those of the picture.
    static std::shared_ptr<Image> fromPicture(raster::Picture picture, std::optional<raster::Glow> glow = {});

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
    int halo_ = 0;  // pixels of glow around the picture
};

}  // namespace torvane::display2d
