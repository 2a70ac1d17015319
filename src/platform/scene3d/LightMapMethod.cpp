/*
 * Shares ownership of the picture; blend and UV set are fixed at construction.
 */
#include "platform/scene3d/LightMapMethod.hpp"

namespace torvane::scene3d {

LightMapMethod::LightMapMethod(std::shared_ptr<Texture> texture, LightMapBlend blend, LightMapUv uv)
    : texture_(std::move(texture)), blend_(blend), uv_(uv)
{}

}  // namespace torvane::scene3d
