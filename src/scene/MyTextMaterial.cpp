/*
 * Hands its arguments straight to the base material and adds no state.
 */
#include "scene/MyTextMaterial.hpp"

namespace torvane {

MyTextMaterial::MyTextMaterial(std::shared_ptr<scene3d::Texture> texture, bool smooth, bool repeat, bool mipmap)
    : TextureMaterial(std::move(texture), smooth, repeat, mipmap)
{}

}  // namespace torvane
