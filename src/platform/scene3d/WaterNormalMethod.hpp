#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/scene3d/MaterialMethod.hpp"
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

// Two layers of normal map scrolling at their own offsets, the ripples of a water surface. The
// surface shader bends the surface normal by both layers, so the picked lights play on them.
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

    // Both layers hold pixels.
    bool complete() const;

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

}  // namespace torvane::scene3d
