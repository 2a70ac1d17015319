/*
 * Builds a textured material by passing the sampling options to setters inherited from the base
 * class.
 */
#include "platform/scene3d/TextureMaterial.hpp"

namespace torvane::scene3d {

TextureMaterial::TextureMaterial(std::shared_ptr<Texture> texture, bool smooth, bool repeat, bool mipmap)
    : texture_(std::move(texture))
{
    setSmooth(smooth);
    setRepeat(repeat);
    setMipmap(mipmap);
}

}  // namespace torvane::scene3d
