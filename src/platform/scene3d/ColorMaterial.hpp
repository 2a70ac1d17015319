/*
 * Holds a packed colour without opacity, which the base material keeps apart.
 */
#pragma once

#include "platform/scene3d/Material.hpp"

namespace torvane::scene3d {

// A plain colour, 0xRRGGBB.
class ColorMaterial : public Material {
public:
    explicit ColorMaterial(std::uint32_t color = 0xCCCCCC, float alpha = 1.0f);

    std::uint32_t color() const { return color_; }
    // Bits above the low 24 are dropped: 0xFF336699 is stored as 0x336699.
    void setColor(std::uint32_t rgb) { color_ = rgb & 0xFFFFFF; }
    glm::vec4 baseColor() const override;

private:
    std::uint32_t color_;
};

}  // namespace torvane::scene3d
