/*
 * Keeps the splat textures and tile counts as given and judges them only when asked, so unusable
 * values can be stored.
 */
#include "platform/scene3d/TerrainSplatMethod.hpp"

#include <cmath>

namespace torvane::scene3d {

TerrainSplatMethod::TerrainSplatMethod(std::array<std::shared_ptr<Texture>, 3> layers, std::shared_ptr<Texture> blend,
                                       std::array<float, 4> tiles)
    : layers_(std::move(layers)), blend_(std::move(blend)), tiles_(tiles)
{}

float TerrainSplatMethod::tile(int i) const
{
    // The index must be 0..3; it is not checked here.
    const float v = tiles_[static_cast<std::size_t>(i)];
    return std::isfinite(v) && v > 0.0f ? v : 1.0f;
}

bool TerrainSplatMethod::complete() const
{
    // A texture that exists but has zero width or height counts as missing.
    const auto usable = [](const std::shared_ptr<Texture>& t) { return t && t->width() > 0 && t->height() > 0; };
    return usable(blend_) && usable(layers_[0]) && usable(layers_[1]) && usable(layers_[2]);
}

}  // namespace torvane::scene3d
