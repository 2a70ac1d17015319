#pragma once

#include <array>
#include <memory>

#include "platform/scene3d/MaterialMethod.hpp"
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

// Three-layer texture splatting: a blend picture whose red, green and blue say how much of
// each layer covers the material's picture at each point; each picture repeats its own number
// of tiles across the terrain. The surface shader blends them, each layer sampled at its own
// tiles through its own mipmaps.
class TerrainSplatMethod : public MaterialMethod {
public:
    // tiles: base, then the three layers. Null layers or blend leave the base alone.
    TerrainSplatMethod(std::array<std::shared_ptr<Texture>, 3> layers, std::shared_ptr<Texture> blend,
                       std::array<float, 4> tiles);

    std::string_view kind() const override { return "terrainSplat"; }
    const std::array<std::shared_ptr<Texture>, 3>& layers() const { return layers_; }
    const std::shared_ptr<Texture>& blend() const { return blend_; }
    const std::array<float, 4>& tiles() const { return tiles_; }
    // Tiles of the picture (0) or of a layer (1..3) as drawn: a tile that is not above 0
    // counts as 1.
    float tile(int i) const;
    // Every layer and the blend picture hold pixels.
    bool complete() const;

private:
    std::array<std::shared_ptr<Texture>, 3> layers_;
    std::shared_ptr<Texture> blend_;
    std::array<float, 4> tiles_;
};

}  // namespace torvane::scene3d
