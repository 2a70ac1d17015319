#include "platform/scene3d/TerrainSplatMethod.hpp"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

namespace torvane::scene3d {
namespace {

// Nearest texel of a repeating picture at (u, v) times its tiles.
glm::vec4 texel(const Texture& t, float u, float v, float tiles)
{
    const float tu = u * tiles, tv = v * tiles;
    const float fu = tu - std::floor(tu), fv = tv - std::floor(tv);
    const int x = std::min(static_cast<int>(fu * t.width()), t.width() - 1);
    const int y = std::min(static_cast<int>(fv * t.height()), t.height() - 1);
    const std::uint8_t* p = t.pixels().data() + (static_cast<std::size_t>(y) * t.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

float tilesOf(float v) { return std::isfinite(v) && v > 0.0f ? v : 1.0f; }

}  // namespace

TerrainSplatMethod::TerrainSplatMethod(std::array<std::shared_ptr<Texture>, 3> layers, std::shared_ptr<Texture> blend,
                                       std::array<float, 4> tiles)
    : layers_(std::move(layers)), blend_(std::move(blend)), tiles_(tiles)
{
}

std::shared_ptr<Texture> TerrainSplatMethod::bake(const Texture& base, int side) const
{
    if (base.width() <= 0 || base.height() <= 0) return nullptr;
    side = std::clamp(side, 1, kBakeSide);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / side;
        for (int x = 0; x < side; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / side;
            glm::vec4 colour = texel(base, u, v, tilesOf(tiles_[0]));
            if (blend_ && blend_->width() > 0) {
                const glm::vec4 weights = texel(*blend_, u, v, 1.0f) / 255.0f;
                for (int i = 0; i < 3; ++i) {
                    if (layers_[i] && layers_[i]->width() > 0 && weights[i] > 0.0f) {
                        const glm::vec4 layer = texel(*layers_[i], u, v, tilesOf(tiles_[i + 1]));
                        colour = colour * (1.0f - weights[i]) + layer * weights[i];
                    }
                }
            }
            std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * side + x) * 4;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(colour[c], 0.0f, 255.0f));
            p[3] = 255;  // terrain is opaque ground
        }
    }
    return Texture::create(side, side, std::move(out));
}

}  // namespace torvane::scene3d
