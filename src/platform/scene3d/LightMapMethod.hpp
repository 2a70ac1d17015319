#pragma once

#include <memory>

#include "platform/scene3d/MaterialMethod.hpp"
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

enum class LightMapBlend { Multiply, Add };
enum class LightMapUv { Primary, Secondary };

// Light baked into a picture: the surface colour is multiplied by it (or has it added), read on
// the geometry's own UVs or on its second UV set.
class LightMapMethod : public MaterialMethod {
public:
    LightMapMethod(std::shared_ptr<Texture> texture, LightMapBlend blend = LightMapBlend::Multiply,
                   LightMapUv uv = LightMapUv::Primary);

    std::string_view kind() const override { return "lightMap"; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    LightMapBlend blend() const { return blend_; }
    LightMapUv uv() const { return uv_; }

private:
    std::shared_ptr<Texture> texture_;
    LightMapBlend blend_;
    LightMapUv uv_;
};

}  // namespace torvane::scene3d
