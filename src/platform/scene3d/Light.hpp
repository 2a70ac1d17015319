/*
 * Gives lights a shared set of colours and strengths on top of their place in the scene graph.
 * Derived lights add what is particular to them.
 */
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "platform/scene3d/Node.hpp"

namespace torvane::scene3d {

// A light in the scene graph. Colours are 0xRRGGBB; strengths are factors on them.
class Light : public Node {
public:
    std::uint32_t color() const { return color_; }
    // Only the low 24 bits are kept.
    void setColor(std::uint32_t rgb) { color_ = rgb & 0xFFFFFF; }
    std::uint32_t ambientColor() const { return ambientColor_; }
    void setAmbientColor(std::uint32_t rgb) { ambientColor_ = rgb & 0xFFFFFF; }
    float ambient() const { return ambient_; }
    float diffuse() const { return diffuse_; }
    float specular() const { return specular_; }
    // The strengths have no upper limit, so 2 doubles the colour's share.
    void setAmbient(float v);
    void setDiffuse(float v);
    void setSpecular(float v);

protected:
    void copyLightStateTo(Light& target) const;

private:
    std::uint32_t color_ = 0xFFFFFF;
    std::uint32_t ambientColor_ = 0xFFFFFF;
    // With the default of 0, a new light adds no ambient part until this is raised.
    float ambient_ = 0.0f;
    float diffuse_ = 1.0f;
    float specular_ = 1.0f;
};

}  // namespace torvane::scene3d
