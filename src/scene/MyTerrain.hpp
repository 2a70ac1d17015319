#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objects3d/MyObjectContainer3D.hpp"
#include "scene/SurfaceShadows.hpp"
#include "platform/js/Value.hpp"
#include "platform/physics/Skin.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/scene3d/FogMethod.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/TerrainGeometry.hpp"
#include "platform/scene3d/TerrainSplatMethod.hpp"
#include "platform/scene3d/TextureMaterial.hpp"

namespace torvane {

// The `terrain` command: a height-map terrain with three-layer splatting and a static
// height-field body. It builds once its six required pictures are in and builds again after
// any size or tile change; the pictures already in are reused, only a changed one loads again.
class MyTerrain : public MyObjectContainer3D {
public:
    // The picture slots, in the order `Init` requests them.
    enum class Slot { Beach, Grass, Rock, Blend, Texture, Normals, HeightMap };
    static constexpr int kSlots = 7;
    static constexpr int kMaxSegments = 200;
    static constexpr std::uint32_t kAmbientColor = 0x303040;

    MyTerrain();
    ~MyTerrain() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    void Init() override;
    void clean(bool dispose = true) override;
    void AddRigidBody() override;
    // The body's pose goes back to the container; the inner mesh returns to the container's origin.
    void RemoveRigidBody();
    std::optional<ScaledExtents> scaledExtents() const override;

    void setPicture(Slot slot, const std::string& name);
    const std::string& picture(Slot slot) const { return names_[index(slot)]; }
    void setTerrainWidth(double v);
    void setTerrainHeight(double v);
    void setTerrainDepth(double v);
    // Whole numbers as ECMAScript's ToUint32 gives them, then clamped to 1..200.
    void setSegmentsW(double v);
    void setSegmentsH(double v);
    // tile 0 is the base texture's, 1..3 the layers'.
    void setTile(int tile, double v);
    void setCastShadowsEnable(const js::Value& v);
    const std::string& fog() const { return fog_; }
    void setFog(const std::string& name);
    void setLightPicker(const std::string& names);
    void setShadowType(const std::string& type);
    void setShadowDistance(const js::Value& distance);

    const scene3d::TerrainSize& terrainSize() const { return size_; }
    std::uint32_t tile(int i) const { return tiles_[i]; }
    const std::string& shadowType() const { return shadowType_; }
    const std::string& lightPickerNames() const { return lightPicker_; }
    const js::Value& castShadowsEnable() const { return castShadowsEnable_; }
    double shadowDistance() const { return shadows_.distance(); }
    // The near-shadow wrapper when there is one, else the base shadow method, else none.
    std::shared_ptr<scene3d::ShadowMapMethod> GetShadowMapMethod() const { return shadows_.GetShadowMapMethod(); }
    bool built() const { return inititalized; }
    // The bounds of the terrain geometry; empty before the first build.
    scene3d::Bounds bounds() const override;
    // Height of the surface below a scene point (x, z); NaN before the first build.
    double heightAt(double x, double z) const;

    const std::shared_ptr<scene3d::Mesh>& terrainMesh() const { return mesh_; }
    const std::shared_ptr<scene3d::TextureMaterial>& terrainMaterial() const { return material_; }
    const std::shared_ptr<scene3d::TerrainSplatMethod>& splatMethod() const { return splat_; }
    const std::shared_ptr<scene3d::Texture>& texture(Slot slot) const { return textures_[index(slot)]; }
    const std::shared_ptr<raster::Picture>& heightMapBitmap() const { return heightMap_; }

    bool inititalized = false;

private:
    // The body moves the inner mesh, whose place the body takes over from the container.
    struct MeshSkin : physics::Skin {
        scene3d::Mesh* mesh = nullptr;
        void applyPose(const physics::Pose& pose) override;
    };

    static constexpr std::size_t index(Slot s) { return static_cast<std::size_t>(s); }
    bool hasBitmap(Slot slot) const;
    void request(Slot slot);
    void arrive(Slot slot, const std::string& address, const std::shared_ptr<raster::Picture>& picture);
    void unbuild() { inititalized = false; }
    void Build();
    void releaseMesh();
    void applyLightPicker();
    void applyShadowType();
    void applyFog();
    std::shared_ptr<scene3d::Light> firstPickedLight() const;

    std::array<std::string, kSlots> names_;
    // Textures of the six pictures (none at the height map's place) and the raw height map.
    std::array<std::shared_ptr<scene3d::Texture>, kSlots> textures_;
    std::shared_ptr<raster::Picture> heightMap_;
    scene3d::TerrainSize size_;
    std::array<std::uint32_t, 4> tiles_{1, 50, 150, 100};
    js::Value castShadowsEnable_;
    std::string fog_;
    std::string lightPicker_;
    std::string shadowType_;
    SurfaceShadows shadows_;
    std::shared_ptr<scene3d::FogMethod> fogMethod_;

    std::shared_ptr<scene3d::TerrainSplatMethod> splat_;
    std::shared_ptr<scene3d::TextureMaterial> material_;
    std::shared_ptr<scene3d::Mesh> mesh_;
    std::shared_ptr<scene3d::TerrainGeometry> terrainGeometry_;
    MeshSkin skin_;
};

}  // namespace torvane
