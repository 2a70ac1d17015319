/*
 * Unpacks a 24-bit colour into floats from 0 to 1, with opacity taken from the base material.
 */
#include "platform/scene3d/ColorMaterial.hpp"

namespace torvane::scene3d {

ColorMaterial::ColorMaterial(std::uint32_t color, float alpha) : color_(color & 0xFFFFFF) { setAlpha(alpha); }

glm::vec4 ColorMaterial::baseColor() const
{
    // For 0xCCCCCC each channel is 204, giving 0.8.
    return {static_cast<float>((color_ >> 16) & 0xFF) / 255.0f, static_cast<float>((color_ >> 8) & 0xFF) / 255.0f,
            static_cast<float>(color_ & 0xFF) / 255.0f, alpha()};
}

}  // namespace torvane::scene3d
