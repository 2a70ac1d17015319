#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/scene3d/MaterialMethod.hpp"
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

// Two layers of normal map scrolling at their own offsets, the ripples of a water surface.
// `shade` lights the two layers together into a picture of the surface, which is how the
// ripples reach the screen on every renderer path.
class WaterNormalMethod : public MaterialMethod {
public:
    WaterNormalMethod(std::shared_ptr<Texture> first, std::shared_ptr<Texture> second);

    std::string_view kind() const override { return "waterNormals"; }
    const std::shared_ptr<Texture>& first() const { return first_; }
    const std::shared_ptr<Texture>& second() const { return second_; }

    // UV offsets of the layers; non-finite values are ignored.
    glm::vec2 offset1() const { return offset1_; }
    glm::vec2 offset2() const { return offset2_; }
    void setOffset1(const glm::vec2& v);
    void setOffset2(const glm::vec2& v);

    // side x side RGBA pixels of a surface of colour `argb` (0xAARRGGBB) lit from above by the
    // two layers at their offsets: brighter where the ripples face the light, with a highlight
    // of the given gloss (the Blinn-Phong exponent).
    std::vector<std::uint8_t> shade(std::uint32_t argb, int side, float gloss, float specular) const;

private:
    std::shared_ptr<Texture> first_;
    std::shared_ptr<Texture> second_;
    glm::vec2 offset1_{0.0f};
    glm::vec2 offset2_{0.0f};
};

// The specular term of water: strongest at grazing angles, `normalReflectance` head on.
class WaterFresnelMethod : public MaterialMethod {
public:
    explicit WaterFresnelMethod(float normalReflectance) : normalReflectance_(normalReflectance) {}
    std::string_view kind() const override { return "waterFresnel"; }
    float normalReflectance() const { return normalReflectance_; }

private:
    float normalReflectance_;
};

// What the water reflects: the six faces of a cube (right, left, top, bottom, front, back).
class WaterReflectionMethod : public MaterialMethod {
public:
    explicit WaterReflectionMethod(std::array<std::shared_ptr<Texture>, 6> faces) : faces_(std::move(faces)) {}
    std::string_view kind() const override { return "waterReflection"; }
    const std::array<std::shared_ptr<Texture>, 6>& faces() const { return faces_; }

private:
    std::array<std::shared_ptr<Texture>, 6> faces_;
};

}  // namespace torvane::scene3d
