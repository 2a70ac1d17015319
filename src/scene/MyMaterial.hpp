#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/GameObject.hpp"
#include "engine/MaterialRecord.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/CubeTexture.hpp"
#include "platform/scene3d/EnvMapMethod.hpp"
#include "platform/scene3d/FogMethod.hpp"
#include "platform/scene3d/LightMapMethod.hpp"
#include "platform/scene3d/Material.hpp"
#include "platform/scene3d/NearShadowMapMethod.hpp"
#include "platform/scene3d/ShadowMapMethod.hpp"
#include "scene/ShadowMethodView.hpp"
#include "scene/SurfaceMaterialView.hpp"
#include "platform/scene3d/Texture.hpp"
#include "platform/scene3d/TextureMaterial.hpp"

namespace torvane {

class TorvaneEngine;

// The record behind one `material` command: the settings a project gives a named material, kept
// in step with one surface material (a texture material for a picture, a colour material for a
// colour, else the engine's default). Objects whose `texture` names the record draw with its
// surface material; records naming the same picture share one, and the last writer wins.
//
// Setters mark nothing dirty: materials are not network objects.
class MyMaterial : public GameObject,
                   public MaterialRecord,
                   public js::ScriptObject,
                   public std::enable_shared_from_this<MyMaterial> {
public:
    static constexpr double minShownAlpha = 0.4;

    MyMaterial();
    ~MyMaterial() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // What `LoadColorMaterial` makes: a colour with the engine's ambient, both sides, repeat on.
    static std::shared_ptr<scene3d::ColorMaterial> LoadColorMaterial(std::uint32_t color);
    // "0x" prefix hexadecimal, else decimal; a text that does not read as an integer is 0.
    static std::uint32_t ParseColor(const std::string& text);

    // ---- MaterialRecord
    std::shared_ptr<scene3d::Material> surfaceMaterial() const override { return material_; }

    // ---- GameObject
    std::string_view className() const override { return classTable().name(); }
    std::string name() const override { return name_; }
    std::string guid() const override { return guid_; }
    bool hasMember(std::string_view member) const override { return ScriptObject::hasMember(member); }
    std::string textOf(std::string_view member) const override;
    void setText(std::string_view member, const std::string& value) override;
    void invoke(std::string_view method) override;
    bool has(Operation op) const override { return op == Operation::Init || op == Operation::dispose; }
    void call(Operation op) override;
    bool hasProperty(std::string_view member) const override;
    double getNumber(std::string_view member) const override;
    void setNumber(std::string_view member, double value) override;

    // ---- settings
    void setName(const std::string& name) { name_ = name; }
    const std::string& picture() const { return picture_; }
    void setPicture(const std::string& picture);
    const std::string& color() const { return color_; }
    void setColor(const std::string& color);
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool alphaBlending() const { return alphaBlending_; }
    void setAlphaBlending(bool on);
    double alphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(double v);
    bool bothSides() const { return bothSides_; }
    void setBothSides(bool on);
    bool smooth() const { return smooth_; }
    void setSmooth(bool on);
    void setMipmap(bool on);
    bool animateUVs() const { return material_ && material_->animateUVs(); }
    void setAnimateUVs(bool on);
    // Not stored by the project's command: these apply only once a script sets them.
    std::optional<bool> repeat() const { return repeat_; }
    void setRepeat(bool on);
    std::optional<double> specular() const { return specular_; }
    void setSpecular(double v);
    std::optional<double> gloss() const { return gloss_; }
    void setGloss(double v);
    std::optional<double> ambient() const { return ambient_; }
    void setAmbient(double v);

    const std::string& lightPickerNames() const { return lightPicker_; }
    void setLightPicker(const std::string& names);
    const std::string& shadowType() const { return shadowType_; }
    // "Hard", "Soft", "Filtered" or "Triple Filtered" for the first picked light; anything else
    // is no shadow.
    void setShadowType(const std::string& type);
    // Acts only with a shadow method in force. A number above 0 with a directional first light
    // limits the shadows to that distance from the camera; none (null or undefined) and text that
    // is not numeric drop the limit and keep the stored number.
    void setShadowDistance(const js::Value& distance);
    double shadowDistanceNumber() const { return shadowDistance_; }
    // The first light of the surface material's picker; null without one.
    std::shared_ptr<scene3d::Light> firstPickedLight() const;
    // The shadow method in force: the near-shadow wrapper when there is one, else the base method.
    std::shared_ptr<scene3d::ShadowMapMethod> GetShadowMapMethod() const;
    // What a script's `GetShadowMapMethod()` gives: null without a method, else its view.
    js::Value scriptShadowMethod(js::Heap& heap);
    // What a script's `material` gives: null without a surface, else its view.
    SurfaceMaterialView* surfaceView();

    // Normal, specular and light maps act only while the engine runs on a texture material;
    // otherwise the name is only stored, and `Init` does not apply it later.
    const std::string& normalMap() const { return normalMap_; }
    void setNormalMap(const std::string& name);
    const std::string& specularMap() const { return specularMap_; }
    void setSpecularMap(const std::string& name);
    const std::string& lightMap() const { return lightMap_; }
    void setLightMap(const std::string& name);
    void RemoveLightmap();

    // Reflections: of a sky box's cube, or of one picture on all six faces of the record's own cube.
    const std::string& reflectionSkyBox() const { return reflectionSkyBox_; }
    void setReflectionSkyBox(const std::string& name);
    const std::string& reflectionPicture() const { return reflectionPicture_; }
    void setReflectionPicture(const std::string& name);
    void RemoveEnvMap();
    const std::shared_ptr<scene3d::EnvMapMethod>& envMapMethod() const { return envMap_; }

    // The name of a fog made by the `fog` command; it shows on texture materials only.
    const std::string& fog() const { return fog_; }
    void setFog(const std::string& name);

    // ---- life
    // Publishes the surface material under the name and applies the stored settings again.
    void Init() override;
    // Clears shadows, maps and the environment map; the rest stays for the command to set again.
    void Reset();
    void dispose() override;

    void setGuid(std::string guid) { guid_ = std::move(guid); }

    // Fields of the script-object protocol.
    js::Value xmlNode;
    std::string originalGuid;
    // Read when a light map arrives: the map then reads the geometry's second UV set.
    bool lightMapSecondaryUV = false;

private:
    TorvaneEngine* engine() const;
    bool engineRunning() const;
    // The surface material this record may write to; null while it stands on the default.
    scene3d::Material* surface() const;
    // The surface material for the present picture or colour.
    void chooseSurface();
    // Picture and colour changes reach every object that names this record.
    void surfaceChanged();
    void applySurfaceSettings();
    void applyAlpha();
    // The texture material the maps and fog may act on; null for colour and default surfaces.
    scene3d::TextureMaterial* textureSurface() const;
    enum class MapSlot { Normal, Specular };
    void loadMap(MapSlot slot, const std::string& name);
    void setReflection(const std::string& skyBox, const std::string& picture);
    void addEnvMap(std::shared_ptr<scene3d::CubeTexture> cube);
    void releaseBaseShadow();
    void releaseNearShadow();

    std::shared_ptr<scene3d::Material> material_;
    std::string guid_;
    std::string name_;
    std::string picture_;
    std::string color_;
    double alpha_ = 1.0;
    bool alphaBlending_ = false;
    double alphaThreshold_ = 0.0;
    bool bothSides_ = false;
    bool smooth_ = true;
    std::optional<bool> repeat_;
    std::optional<double> specular_;
    std::optional<double> gloss_;
    std::optional<double> ambient_;
    std::string lightPicker_;
    std::string shadowType_;
    double shadowDistance_ = 0.0;
    std::shared_ptr<scene3d::ShadowMapMethod> baseShadow_;
    std::shared_ptr<scene3d::NearShadowMapMethod> nearShadow_;
    std::unique_ptr<ShadowMethodView> shadowView_;
    std::unique_ptr<SurfaceMaterialView> surfaceView_;

    std::string normalMap_;
    std::string specularMap_;
    std::string lightMap_;
    std::shared_ptr<scene3d::Texture> normalTexture_;
    std::shared_ptr<scene3d::Texture> specularTexture_;
    std::shared_ptr<scene3d::Texture> lightMapTexture_;
    std::shared_ptr<scene3d::LightMapMethod> lightMapMethod_;

    std::string reflectionSkyBox_;
    std::string reflectionPicture_;
    std::shared_ptr<scene3d::EnvMapMethod> envMap_;
    std::shared_ptr<scene3d::CubeTexture> ownCube_;
    // Bumped by every reflection request, so an answer to an older one is dropped.
    std::uint64_t reflectionRequest_ = 0;

    std::string fog_;
    std::shared_ptr<scene3d::FogMethod> fogMethod_;
};

}  // namespace torvane
