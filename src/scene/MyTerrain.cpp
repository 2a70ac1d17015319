/*
 * Turns named pictures and numeric settings into one splatted height-field mesh inside a
 * container, and gives that mesh a static body. A picture setter drops the old picture and
 * requests what is absent; each arrival then tries `Build`, which goes ahead only when the
 * required slots are filled. Size and tile setters clear `inititalized` and call `Build`
 * themselves, so that flag is the gate between a finished terrain and a new build. Fog, light
 * picker and shadow type are kept as strings, because a rebuild throws the old material away and
 * has to put them on the new one.
 */
#include "scene/MyTerrain.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/AssetCache.hpp"
#include "engine/PickedLights.hpp"
#include "engine/TorvaneEngine.hpp"
#include "objects3d/ScenePhysics.hpp"
#include "platform/js/Conversions.hpp"
#include "platform/js/Heap.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/scene3d/LightPicker.hpp"

namespace torvane {
namespace {

using Slot = MyTerrain::Slot;

constexpr Slot kRequestOrder[] = {Slot::Beach,   Slot::Grass,   Slot::Rock,     Slot::Blend,
                                  Slot::Texture, Slot::Normals, Slot::HeightMap};
// `Normals` is left out, so a terrain without a normal map still builds; the material is then
// handed that slot's null.
constexpr Slot kRequired[] = {Slot::Beach, Slot::Grass, Slot::Rock, Slot::Blend, Slot::Texture, Slot::HeightMap};

// The conversion wraps before the clamp: 64.9 gives 64, 0.7 and NaN give 0 and so 1, and -1 wraps
// to 4294967295 and so gives 200.
int segmentCount(double v)
{
    return static_cast<int>(std::clamp<std::uint32_t>(js::toUint32(v), 1, MyTerrain::kMaxSegments));
}

}  // namespace

// The pointer is null from `releaseMesh` until the next build, so a pose that comes in between is
// ignored.
void MyTerrain::MeshSkin::applyPose(const physics::Pose& pose)
{
    if (mesh) {
        mesh->setPosition(pose.position);
        mesh->setRotation(pose.rotation);
    }
}

MyTerrain::MyTerrain()
{
    setFriction(0.5);
    // Cleared after the default friction, so a new terrain starts unmarked whatever that setter
    // did to the flag.
    isDirty = false;
    if (!engineRunning()) {
        Init();
    }
}

MyTerrain::~MyTerrain()
{
    // The skin and the inner mesh go before the container's own teardown releases the body.
    if (body()) {
        // The body holds plain pointers to `skin_` and the inner mesh. Members are destroyed
        // before the base destructor runs, so a body still alive at that point would be left
        // pointing at freed memory.
        body()->setSkin(nullptr);
        body()->setUser(nullptr);
    }
}

// ---------------------------------------------------------------- pictures

bool MyTerrain::hasBitmap(Slot slot) const
{
    // The height map is kept as raw pixels for the geometry and never becomes a texture, so its
    // place in `textures_` stays empty.
    return slot == Slot::HeightMap ? heightMap_ != nullptr : textures_[index(slot)] != nullptr;
}

void MyTerrain::Init()
{
    // A slot that is named but still waiting counts as absent and is requested again; the second
    // answer carries the same address and simply fills the slot once more.
    for (Slot slot : kRequestOrder) {
        if (!names_[index(slot)].empty() && !hasBitmap(slot)) {
            request(slot);
        }
    }
}

void MyTerrain::request(Slot slot)
{
    TorvaneEngine* e = engine();
    if (!e) {
        return;
    }
    // The answer may come after the terrain is gone, so the callback holds it weakly and does
    // nothing when the lock fails. The static cast holds because the pointer was taken from this
    // very object.
    std::weak_ptr<scene3d::Node> weak = weak_from_this();
    e->assetCache().LoadBitmap(names_[index(slot)],
                               [weak, slot](const std::string& address, AssetCache::Picture picture) {
                                   if (auto self = std::static_pointer_cast<MyTerrain>(weak.lock())) {
                                       self->arrive(slot, address, picture);
                                   }
                               });
}

void MyTerrain::arrive(Slot slot, const std::string& address, const std::shared_ptr<raster::Picture>& picture)
{
    // A failed load leaves the slot empty; a late answer for a picture since replaced is dropped.
    if (!picture || picture->empty() || address != names_[index(slot)]) {
        return;
    }
    if (slot == Slot::HeightMap) {
        heightMap_ = picture;
    } else {
        textures_[index(slot)] = scene3d::Texture::create(*picture);
    }
    // Tried after every arrival, since pictures may come in any order: with five required slots
    // filled, the sixth one starts the build.
    Build();
}

void MyTerrain::setPicture(Slot slot, const std::string& name)
{
    // The new name is stored before the request, which makes `arrive` drop a late answer for the
    // old one. `unbuild` only clears the flag, so the old mesh stays in the scene until the next
    // build replaces it.
    isDirty = true;
    names_[index(slot)] = name;
    if (slot == Slot::HeightMap) {
        heightMap_.reset();
    } else {
        textures_[index(slot)].reset();
    }
    unbuild();
    Init();
}

// ---------------------------------------------------------------- sizes and tiles

void MyTerrain::setTerrainWidth(double v)
{
    // NaN is ignored: the size and the finished terrain stay as they are.
    if (std::isnan(v)) return;
    size_.width = static_cast<float>(v);
    unbuild();
    Build();
}

void MyTerrain::setTerrainHeight(double v)
{
    if (std::isnan(v)) return;
    size_.height = static_cast<float>(v);
    // The elevation is a whole number while the height keeps its fraction: 120.7 gives a height of
    // 120.7 and a `maxElevation` of 120.
    size_.maxElevation = static_cast<float>(js::toUint32(v));
    unbuild();
    Build();
}

void MyTerrain::setTerrainDepth(double v)
{
    if (std::isnan(v)) return;
    size_.depth = static_cast<float>(v);
    unbuild();
    Build();
}

void MyTerrain::setSegmentsW(double v)
{
    size_.segmentsW = segmentCount(v);
    unbuild();
    Build();
}

void MyTerrain::setSegmentsH(double v)
{
    size_.segmentsH = segmentCount(v);
    unbuild();
    Build();
}

void MyTerrain::setTile(int tile, double v)
{
    // The index is not checked here, so callers must keep it within 0..3. The value is cut to a
    // whole number: 150.9 becomes 150, and NaN becomes 0.
    tiles_[static_cast<std::size_t>(tile)] = js::toUint32(v);
    unbuild();
    Build();
}

// ---------------------------------------------------------------- build

void MyTerrain::Build()
{
    if (inititalized) {
        return;
    }
    for (Slot slot : kRequired) {
        if (!hasBitmap(slot)) {
            return;
        }
    }
    // Raised only after the check of the slots, so an attempt that came too early leaves the way
    // open for the next arrival. Until this point the old mesh has not been touched.
    inititalized = true;
    releaseMesh();

    const auto& t = textures_;
    // The textures and the tiles must keep the same order. The defaults 1, 50, 150, 100 repeat the
    // base once, beach 50, grass 150 and rock 100 times.
    splat_ = std::make_shared<scene3d::TerrainSplatMethod>(
        std::array{t[index(Slot::Beach)], t[index(Slot::Grass)], t[index(Slot::Rock)]}, t[index(Slot::Blend)],
        std::array{float(tiles_[0]), float(tiles_[1]), float(tiles_[2]), float(tiles_[3])});
    // The layers are blended over the picture when drawn, each repeating at its own tiles.
    material_ = std::make_shared<scene3d::TextureMaterial>(t[index(Slot::Texture)], true, /*repeat=*/true);
    material_->addMethod(splat_);
    material_->setAmbientColor(kAmbientColor);
    material_->setAmbient(1.0f);
    material_->setSpecular(0.2f);
    material_->setNormalMap(t[index(Slot::Normals)]);
    applyFog();
    // The picker goes on before the shadow type, because the shadow needs a light and
    // `firstPickedLight` reads it from this material.
    if (!lightPicker_.empty() && !material_->lightPicker()) {
        applyLightPicker();
    }
    if (!shadowType_.empty()) {
        applyShadowType();
    }
    const auto light = firstPickedLight();
    const auto* lightObject = dynamic_cast<const GameObject*>(light.get());
    // A light that is no game object, lacks the property, or gives zero, NaN or infinity leads to
    // a null distance; a light with 500 passes 500 on.
    const double distance =
        lightObject && lightObject->hasProperty("shadowDistance") ? lightObject->getNumber("shadowDistance") : 0.0;
    shadows_.applyDistance(std::isfinite(distance) && distance != 0.0 ? js::Value(distance) : js::Value::null(),
                           material_.get());

    terrainGeometry_ = std::make_shared<scene3d::TerrainGeometry>(*heightMap_, size_);
    mesh_ = std::make_shared<scene3d::Mesh>(terrainGeometry_, material_);
    mesh_->setMouseEnabled(true);
    mesh_->setCastsShadows(castShadowsEnable_.toBoolean());
    skin_.mesh = mesh_.get();
    geometry = terrainGeometry_;
    Node::addChild(mesh_);
    // Runs last, so an `AddRigidBody` reached from it finds the mesh and geometry it needs. The
    // qualified name matters: a plain `Init` would request pictures again.
    MyObjectContainer3D::Init();
}

void MyTerrain::releaseMesh()
{
    if (!mesh_) {
        return;
    }
    // The body goes first, while the mesh it points to still exists. Pictures are kept, so the
    // next build needs no loading.
    RemoveRigidBody();
    mesh_->removeFromParent();
    mesh_->dispose();
    mesh_.reset();
    skin_.mesh = nullptr;
    terrainGeometry_.reset();
    splat_.reset();
    material_.reset();
    geometry.reset();
}

// ---------------------------------------------------------------- body

void MyTerrain::AddRigidBody()
{
    if (!mesh_ || !terrainGeometry_) {
        return;
    }
    RemoveRigidBody();
    ScenePhysics* physics = ScenePhysics::of(engine());
    if (!physics) {
        return;
    }
    // Read after the old body is removed, as that hands its pose back to the container. The
    // container then moves to the origin because the mesh is its child: with both at (10, 0, 5),
    // the terrain would appear at (20, 0, 10).
    const glm::vec3 at = position();
    Node::setPosition(glm::vec3(0.0f));
    const auto& g = *terrainGeometry_;
    auto shape = physics::Shape::heightField(g.columns(), g.rows(), g.heights(), g.size().width, g.size().depth);
    std::shared_ptr<physics::RigidBody> made =
        shape ? physics::RigidBody::create(physics->world(), shape, 0.0f) : nullptr;
    // Without a shape or a body the container gets its place back, and the mesh stays at the
    // container's origin.
    if (!made) {
        Node::setPosition(at);
        return;
    }
    made->setPosition(at);
    mesh_->setPosition(at);
    setBody(made);
    // Others file their contacts under the inner mesh; the terrain itself listens to nothing.
    made->clearHandlers();
    made->setSkin(&skin_);
    made->setUser(static_cast<scene3d::Node*>(mesh_.get()));
}

void MyTerrain::RemoveRigidBody()
{
    if (!body()) {
        return;
    }
    MyObjectContainer3D::RemoveRigidBody();
    // The container has its pose again, so an offset left on the mesh would count twice.
    if (mesh_) {
        mesh_->setPosition(glm::vec3(0.0f));
        mesh_->setRotation(glm::vec3(0.0f));
    }
}

// ---------------------------------------------------------------- lights, fog, shadows

void MyTerrain::setFog(const std::string& name)
{
    isDirty = true;
    fog_ = name;
    applyFog();
}

void MyTerrain::applyFog()
{
    if (!material_) {
        return;
    }
    // The former fog leaves first, so a new name replaces it instead of adding a second one, and
    // an empty name just removes it.
    if (fogMethod_) {
        material_->removeMethod(*fogMethod_);
        fogMethod_.reset();
    }
    TorvaneEngine* e = engine();
    if (fog_.empty() || !e || !e->running()) {
        return;
    }
    auto fog = std::dynamic_pointer_cast<scene3d::FogMethod>(e->lights().fogByName(fog_));
    // An unknown name, a method of another type or a disposed fog leaves the material without fog.
    if (fog && !fog->disposed()) {
        material_->addMethod(fog);
        fogMethod_ = std::move(fog);
    }
}

std::shared_ptr<scene3d::Light> MyTerrain::firstPickedLight() const
{
    return material_ && material_->lightPicker() ? material_->lightPicker()->firstLight() : nullptr;
}

void MyTerrain::setLightPicker(const std::string& names)
{
    isDirty = true;
    lightPicker_ = names;
    applyLightPicker();
}

void MyTerrain::applyLightPicker()
{
    if (!material_) {
        return;
    }
    TorvaneEngine* e = engine();
    // Without a running engine there are no lights to resolve the names against; the names stay
    // stored for the next build.
    if (!e || !e->running()) {
        material_->setLightPicker(nullptr);
        return;
    }
    material_->setLightPicker(PickedLights::pickerFor(e->lights(), lightPicker_));
}

void MyTerrain::setShadowType(const std::string& type)
{
    isDirty = true;
    TorvaneEngine* e = engine();
    const auto light = firstPickedLight();
    // What is stored is the engine's answer for this type and light, not the text passed in; the
    // text itself is kept only when there is no engine.
    shadowType_ = e ? e->GetShadowType(type, dynamic_cast<const GameObject*>(light.get())) : type;
    applyShadowType();
}

void MyTerrain::applyShadowType()
{
    // Stored without lit material; the next build applies it.
    if (const auto light = firstPickedLight()) {
        shadows_.applyType(shadowType_, light, material_.get());
    }
}

void MyTerrain::setShadowDistance(const js::Value& distance)
{
    isDirty = true;
    shadows_.applyDistance(distance, material_.get());
}

void MyTerrain::setCastShadowsEnable(const js::Value& v)
{
    isDirty = true;
    castShadowsEnable_ = v;
}

// ---------------------------------------------------------------- reading

scene3d::Bounds MyTerrain::bounds() const { return terrainGeometry_ ? terrainGeometry_->bounds() : scene3d::Bounds(); }

std::optional<ScaledExtents> MyTerrain::scaledExtents() const
{
    const scene3d::Bounds b = bounds();
    if (b.empty()) {
        return std::nullopt;
    }
    // Only the scale is applied, not position or rotation: a range of -50..50 at scale 2 becomes
    // -100..100.
    const glm::dvec3 s(scale());
    return ScaledExtents{glm::dvec3(b.min()) * s, glm::dvec3(b.max()) * s};
}

double MyTerrain::heightAt(double x, double z) const
{
    if (!mesh_ || !terrainGeometry_) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The point is taken into mesh space, the height is read there and carried back, so placement
    // and scale count: a local height of 3 at scale 2 on a mesh at y 10 gives 16.
    const glm::vec4 local = glm::inverse(mesh_->sceneTransform()) * glm::vec4(float(x), 0.0f, float(z), 1.0f);
    const glm::vec4 surface(local.x, terrainGeometry_->heightAt(local.x, local.z), local.z, 1.0f);
    return (mesh_->sceneTransform() * surface).y;
}

// ---------------------------------------------------------------- life

void MyTerrain::clean(bool dispose)
{
    // With `dispose` false only the mesh and its body go, and the loaded pictures stay for a later
    // build.
    if (mesh_) {
        releaseMesh();
        if (dispose) {
            textures_ = {};
            heightMap_.reset();
        }
    }
    if (dispose) {
        shadows_.release();
        fogMethod_.reset();
        MyObjectContainer3D::clean(true);
    }
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MyTerrain::table()
{
    using T = MyTerrain;
    // Built once, on the first call. Script `clean()` disposes, since an undefined argument counts
    // as true, while `clean(0)` keeps the pictures.
    static const js::ClassTable t = [] {
        js::ClassBuilder<T> b("MyTerrain", &MyObjectContainer3D::table());
        static constexpr std::pair<const char*, Slot> pictures[] = {
            {"heightMap", Slot::HeightMap},   {"texturePicture", Slot::Texture}, {"beachPicture", Slot::Beach},
            {"grassPicture", Slot::Grass},    {"rockPicture", Slot::Rock},       {"blendPicture", Slot::Blend},
            {"normalsPicture", Slot::Normals}};
        for (const auto& picture : pictures) {
            const Slot slot = picture.second;
            b.writeOnly(picture.first, [slot](T& t, std::string v) { t.setPicture(slot, v); });
        }
        static constexpr const char* tiles[] = {"textureTile", "beachTile", "grassTile", "rockTile"};
        // The position of a name in the list is the index into `tiles_`, so the two orders must
        // match.
        for (int i = 0; i < 4; ++i) {
            b.writeOnly(tiles[i], [i](T& t, double v) { t.setTile(i, v); });
        }
        b.writeOnly("terrainWidth", &T::setTerrainWidth)
            .writeOnly("terrainHeight", &T::setTerrainHeight)
            .writeOnly("terrainDepth", &T::setTerrainDepth)
            .writeOnly("segmentsW", &T::setSegmentsW)
            .writeOnly("segmentsH", &T::setSegmentsH)
            .writeOnly("castShadowsEnable", &T::setCastShadowsEnable)
            .property("fog", &T::fog, &T::setFog)
            .writeOnly("lightPicker", &T::setLightPicker)
            .writeOnly("shadowType", &T::setShadowType)
            .writeOnly("shadowDistance", &T::setShadowDistance)
            .field("inititalized", &T::inititalized)
            .readOnly("bounds",
                      [](T& t) {
                          js::Heap* heap = js::Heap::current();
                          if (!heap) {
                              return js::Value::null();
                          }
                          // A new volume each read: a script that changes it changes no terrain.
                          const scene3d::Bounds b = t.bounds();
                          js::Value out = heap->makeObject();
                          for (const auto& [key, corner] : {std::pair{"min", b.min()}, std::pair{"max", b.max()}}) {
                              js::Value v = heap->makeObject();
                              v.set("x", double(corner.x));
                              v.set("y", double(corner.y));
                              v.set("z", double(corner.z));
                              out.set(key, v);
                          }
                          return out;
                      })
            .method("GetShadowMapMethod",
                    [](T& t, const js::CallArgs& args) { return t.shadows_.scriptShadowMethod(args.heap()); })
            .method("AddRigidBody", [](T& t) { t.AddRigidBody(); })
            .method("RemoveRigidBody", [](T& t) { t.RemoveRigidBody(); })
            .method("Init", [](T& t) { t.Init(); })
            .method("clean",
                    [](T& t, const js::CallArgs& args) { t.clean(args[0].isUndefined() || args[0].toBoolean()); })
            .method("remove", [](T& t) { t.clean(true); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
