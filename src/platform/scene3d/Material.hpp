#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/scene3d/LightPicker.hpp"
#include "platform/scene3d/MaterialMethod.hpp"
#include "platform/scene3d/ShadowMapMethod.hpp"
#include "platform/scene3d/Texture.hpp"

namespace torvane::scene3d {

// Surface settings shared by the colour and texture materials. Without a light picker a surface
// shows its own colour unshaded; with one it is lit Blinn-Phong by the picked lights.
class Material {
public:
    virtual ~Material() = default;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Opacity 0..1; a value below 1 blends whatever alphaBlending says.
    float alpha() const { return alpha_; }
    void setAlpha(float v);
    bool alphaBlending() const { return alphaBlending_; }
    void setAlphaBlending(bool on) { alphaBlending_ = on; }
    // Fragments less opaque than this are not drawn at all (cut-outs); 0 keeps every fragment.
    float alphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float v);
    virtual bool requiresBlending() const { return alphaBlending_ || alpha_ < 1.0f; }

    bool bothSides() const { return bothSides_; }
    void setBothSides(bool on) { bothSides_ = on; }
    // Texture filtering: smooth is bilinear, else nearest.
    bool smooth() const { return smooth_; }
    void setSmooth(bool on) { smooth_ = on; }
    bool repeat() const { return repeat_; }
    void setRepeat(bool on) { repeat_ = on; }
    bool mipmap() const { return mipmap_; }
    void setMipmap(bool on) { mipmap_ = on; }
    // UV offsets of sub-meshes apply only while this is on (UV scale always applies).
    bool animateUVs() const { return animateUVs_; }
    void setAnimateUVs(bool on) { animateUVs_ = on; }

    // Ambient light: the picked lights' ambient, tinted by ambientColor and scaled by ambient.
    float ambient() const { return ambient_; }
    void setAmbient(float v);
    std::uint32_t ambientColor() const { return ambientColor_; }
    void setAmbientColor(std::uint32_t rgb) { ambientColor_ = rgb & 0xFFFFFF; }
    // Highlight strength, and gloss as its sharpness (the Blinn-Phong exponent).
    float specular() const { return specular_; }
    void setSpecular(float v);
    float gloss() const { return gloss_; }
    void setGloss(float v);

    const std::shared_ptr<LightPicker>& lightPicker() const { return lightPicker_; }
    void setLightPicker(std::shared_ptr<LightPicker> picker) { lightPicker_ = std::move(picker); }

    // Ordered effects filled in by the material methods.
    const std::vector<std::shared_ptr<MaterialMethod>>& methods() const { return methods_; }
    void addMethod(std::shared_ptr<MaterialMethod> method);
    void removeMethod(const MaterialMethod& method);
    bool hasMethod(const MaterialMethod& method) const;

    // Shadows take effect only while the surface is lit (it has a light picker).
    const std::shared_ptr<ShadowMapMethod>& shadowMethod() const { return shadowMethod_; }
    void setShadowMethod(std::shared_ptr<ShadowMapMethod> method) { shadowMethod_ = std::move(method); }

    // Tangent-space normals (RGB as XYZ, 0.5 grey-blue is flat); null keeps the geometry's own.
    const std::shared_ptr<Texture>& normalMap() const { return normalMap_; }
    void setNormalMap(std::shared_ptr<Texture> texture) { normalMap_ = std::move(texture); }
    // Highlight strength per texel (its red channel scales `specular`); null is everywhere 1.
    const std::shared_ptr<Texture>& specularMap() const { return specularMap_; }
    void setSpecularMap(std::shared_ptr<Texture> texture) { specularMap_ = std::move(texture); }

    // What the renderer reads: the base colour (RGB 0..1 and alpha) and the picture, if any.
    virtual glm::vec4 baseColor() const { return {1, 1, 1, alpha_}; }
    virtual std::shared_ptr<Texture> texture() const { return nullptr; }

protected:
    Material() = default;

private:
    std::string name_;
    float alpha_ = 1.0f;
    bool alphaBlending_ = false;
    float alphaThreshold_ = 0.0f;
    bool bothSides_ = false;
    bool smooth_ = true;
    bool repeat_ = false;
    bool mipmap_ = true;
    bool animateUVs_ = false;
    float ambient_ = 1.0f;
    std::uint32_t ambientColor_ = 0xFFFFFF;
    float specular_ = 1.0f;
    float gloss_ = 50.0f;
    std::shared_ptr<LightPicker> lightPicker_;
    std::vector<std::shared_ptr<MaterialMethod>> methods_;
    std::shared_ptr<ShadowMapMethod> shadowMethod_;
    std::shared_ptr<Texture> normalMap_;
    std::shared_ptr<Texture> specularMap_;
};

}  // namespace torvane::scene3d
