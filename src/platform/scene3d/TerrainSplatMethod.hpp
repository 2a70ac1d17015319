#pragma once

#include <array>
#include <memory>

#include "platform/scene3d/MaterialMethod.hpp"
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

// Three-layer texture splatting: a blend picture whose red, green and blue say how much of
// each layer covers the base texture at each point; each picture repeats its own number of
// tiles across the terrain. The composite is baked into one picture that the material shows,
// so every renderer path draws it; the layers keep their tiles within that picture.
class TerrainSplatMethod : public MaterialMethod {
public:
    static constexpr int kBakeSide = 1024;

    // tiles: base, then the three layers. Null layers or blend leave the base alone.
    TerrainSplatMethod(std::array<std::shared_ptr<Texture>, 3> layers, std::shared_ptr<Texture> blend,
                       std::array<float, 4> tiles);

    std::string_view kind() const override { return "terrainSplat"; }
    const std::array<std::shared_ptr<Texture>, 3>& layers() const { return layers_; }
    const std::shared_ptr<Texture>& blend() const { return blend_; }
    const std::array<float, 4>& tiles() const { return tiles_; }

    // The composite over a base texture, side x side pixels (at most kBakeSide); null without a
    // base.
    std::shared_ptr<Texture> bake(const Texture& base, int side = kBakeSide) const;

private:
    std::array<std::shared_ptr<Texture>, 3> layers_;
    std::shared_ptr<Texture> blend_;
    std::array<float, 4> tiles_;
};

}  // namespace torvane::scene3d
