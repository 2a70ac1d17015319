#pragma once

#include <memory>
#include <string>

#include "engine/EventObject.hpp"
#include "objects3d/MyPlane.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/EnvMapMethod.hpp"
#include "platform/scene3d/FogMethod.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "platform/scene3d/WaterNormalMethod.hpp"

namespace torvane {

// The `water` command: a plane that looks like water in game mode (two scrolling layers of one
// normal map, a fresnel highlight, an optional reflection and fog) and a half-clear blue plane
// in edit mode. The layers scroll by `MoveWater`, or once a frame of play by themselves.
class MyWater : public MyPlane {
public:
    static constexpr std::uint32_t kEditColor = 0x0000FF;
    static constexpr std::uint32_t kWaterArgb = 2856337520u;  // alpha 170, red 64, green 64, blue 112
    static constexpr int kSurfaceSide = 512;
    static constexpr int kReflectionSide = 512;
    static constexpr float kNormalReflectance = 0.3f;
    static constexpr float kGloss = 100.0f;

    MyWater();
    ~MyWater() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    void Init() override;
    void clean() override;
    void setLightPicker(const std::string& names);
    const std::string& fog() const { return fog_; }
    void setFog(const std::string& name);
    bool enableAlpha() const { return enableAlpha_; }
    void setEnableAlpha(bool on);
    void MoveWater(double amount);
    void IncrementMoveWater() { MoveWater(1); }

    const std::shared_ptr<scene3d::TextureMaterial>& waterMaterial() const { return waterMaterial_; }
    const std::shared_ptr<scene3d::ColorMaterial>& colorMaterial() const { return colorMaterial_; }
    const std::shared_ptr<scene3d::WaterNormalMethod>& normalMethod() const { return normalMethod_; }
    const std::shared_ptr<scene3d::EnvMapMethod>& reflectionMethod() const { return reflectionMethod_; }
    // The embedded normal map "MyWater_WaterNormals", both layers' picture.
    static std::shared_ptr<scene3d::Texture> waterNormals();

    double speedx1 = 0.001, speedy1 = 0.001;
    double speedx2 = 0.0006, speedy2 = 0.0007;
    std::string skyBox;
    std::string reflectionPicture;
    bool autoMoveWater = false;

private:
    void buildWater();
    void reflect(const std::string& address, const std::shared_ptr<raster::Picture>& picture);
    void reflectSkyBox();
    void dropReflection();
    void paint();

    std::shared_ptr<scene3d::ColorMaterial> colorMaterial_;
    std::shared_ptr<scene3d::TextureMaterial> waterMaterial_;
    std::shared_ptr<scene3d::WaterNormalMethod> normalMethod_;
    std::shared_ptr<scene3d::WaterFresnelMethod> fresnelMethod_;
    std::shared_ptr<scene3d::EnvMapMethod> reflectionMethod_;
    std::shared_ptr<scene3d::FogMethod> fogMethod_;
    EventObjectPtr moveListener_;
    std::string fog_;
    bool enableAlpha_ = true;
};

}  // namespace torvane
