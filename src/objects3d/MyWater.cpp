/*
 * Turns a plane into rippling water by swapping a half-transparent placeholder colour for a
 * textured material with normal, fresnel, reflection and fog methods. Init and setLightPicker both
 * lead to buildWater, which does its work once the engine is running and then returns early until
 * clean drops the material. Reflections can arrive later through callbacks, which hold the water
 * weakly and check that its material still exists. Movement shifts the offsets of two normal
 * layers, by script or on each enterFrame event.
 */
#include "objects3d/MyWater.hpp"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/scene3d/CubeTexture.hpp"
#include "platform/scene3d/LightPicker.hpp"
#include "scene/MySkyBox.hpp"

namespace torvane {

MyWater::MyWater() : colorMaterial_(std::make_shared<scene3d::ColorMaterial>(kEditColor, 0.5f))
{
    colorMaterial_->setBothSides(true);
    setMaterial(colorMaterial_);
    isDirty = false;
}

MyWater::~MyWater()
{
    // clean leaves the frame listener registered, so it is taken off here; the engine may already
    // be gone by then.
    if (TorvaneEngine* e = engine(); e && moveListener_) {
        e->RemoveEventListener(moveListener_->identity());
    }
}

std::shared_ptr<scene3d::Texture> MyWater::waterNormals()
{
    // Ripples made of a few waves that repeat across the picture, so the layers tile seamlessly.
    static const std::shared_ptr<scene3d::Texture> normals = [] {
        constexpr int side = 128;
        constexpr double tau = 2 * std::numbers::pi;
        std::vector<std::uint8_t> px(side * side * 4);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double u = double(x) / side, v = double(y) / side;
                // dx and dy are the slopes of one height field: 0.35 sin(tau(3u + 2v)) + 0.2
                // sin(tau(7u - 5v)) - 0.25 cos(tau 4v). The wave counts 3, 2, 7, 5 and 4 must stay
                // whole numbers, or the left and right or top and bottom edges would no longer
                // meet.
                const double dx =
                    0.35 * tau * 3 * std::cos(tau * (3 * u + 2 * v)) + 0.2 * tau * 7 * std::cos(tau * (7 * u - 5 * v));
                const double dy = 0.35 * tau * 2 * std::cos(tau * (3 * u + 2 * v)) -
                                  0.2 * tau * 5 * std::cos(tau * (7 * u - 5 * v)) +
                                  0.25 * tau * 4 * std::sin(tau * 4 * v);
                const glm::dvec3 n = glm::normalize(glm::dvec3(-dx * 0.05, -dy * 0.05, 1.0));
                std::uint8_t* p = px.data() + (y * side + x) * 4;
                // Maps each component from -1..1 to 0..255; a level spot with normal (0, 0, 1) is
                // stored as 127, 127, 255.
                p[0] = static_cast<std::uint8_t>((n.x * 0.5 + 0.5) * 255);
                p[1] = static_cast<std::uint8_t>((n.y * 0.5 + 0.5) * 255);
                p[2] = static_cast<std::uint8_t>((n.z * 0.5 + 0.5) * 255);
                p[3] = 255;
            }
        }
        return scene3d::Texture::create(side, side, std::move(px));
    }();
    return normals;
}

void MyWater::Init()
{
    buildWater();
    MyMesh::Init();
}

void MyWater::setLightPicker(const std::string& names)
{
    MyMesh::setLightPicker(names);
    buildWater();
}

void MyWater::buildWater()
{
    // The water material doubles as the built flag. Without an engine that runs, it stays null, so
    // a later Init or setLightPicker can still build.
    if (waterMaterial_) {
        return;
    }
    TorvaneEngine* e = engine();
    if (!e || !e->running()) {
        setAlpha(0.5);
        return;
    }
    // The picker is put on the current material first and copied to the water material below. A
    // picker already there is kept; otherwise the first named light is used, and a new directional
    // light is added when there is none or it is not a Light. The object id in its name keeps
    // several waters apart.
    if (material() && !material()->lightPicker()) {
        const auto named = e->lights().namedLights();
        std::shared_ptr<scene3d::Light> light =
            named.empty() ? nullptr : std::dynamic_pointer_cast<scene3d::Light>(named.front());
        if (!light) {
            light = std::dynamic_pointer_cast<scene3d::Light>(
                e->AddDirectionalLight("WaterLight" + std::to_string(e->GetObjectId())));
        }
        if (light) {
            material()->setLightPicker(std::make_shared<scene3d::LightPicker>(std::vector{light}));
        }
    }
    const auto normals = waterNormals();
    normalMethod_ = std::make_shared<scene3d::WaterNormalMethod>(normals, normals);
    fresnelMethod_ = std::make_shared<scene3d::WaterFresnelMethod>(kNormalReflectance);

    waterMaterial_ = std::make_shared<scene3d::TextureMaterial>(nullptr, true, /*repeat=*/true);
    waterMaterial_->setAlphaBlending(enableAlpha_);
    waterMaterial_->setLightPicker(material() ? material()->lightPicker() : nullptr);
    waterMaterial_->addMethod(normalMethod_);

    if (!reflectionPicture.empty()) {
        dropReflection();
        // A weak pointer lets the water be destroyed while the picture loads. It is only usable
        // once a shared_ptr owns the water, so the build cannot move into the constructor.
        std::weak_ptr<scene3d::Node> weak = weak_from_this();
        e->assetCache().LoadBitmap(
            reflectionPicture,
            [weak](const std::string& address, AssetCache::Picture picture) {
                if (auto self = std::static_pointer_cast<MyWater>(weak.lock())) {
                    self->reflect(address, picture);
                }
            },
            kReflectionSide, kReflectionSide);
    } else {
        reflectSkyBox();
    }

    waterMaterial_->addMethod(fresnelMethod_);
    waterMaterial_->setGloss(kGloss);
    waterMaterial_->setSpecular(1.0f);
    waterMaterial_->setBothSides(true);
    setMaterial(waterMaterial_);
    paint();
    // The name may have been set while the placeholder was showing, when there was no texture
    // material to take the fog, so it is applied again here.
    setFog(fog_);

    // The ripples repeat once per 100 units of plane, times the scale: a width of 500 with scaleU
    // 2 gives a factor of 10.
    geometry()->scaleUv(static_cast<float>(myGeometry->width() / 100.0 * scaleU()),
                        static_cast<float>(myGeometry->height() / 100.0 * scaleV()));

    if (autoMoveWater) {
        // A build after clean finds the previous listener still registered; without this removal
        // the water would move twice per frame.
        if (moveListener_) {
            e->RemoveEventListener(moveListener_->identity());
        }
        std::weak_ptr<scene3d::Node> weak = weak_from_this();
        moveListener_ = e->GetEventClass([weak] {
            if (auto self = std::static_pointer_cast<MyWater>(weak.lock())) {
                self->IncrementMoveWater();
            }
        });
        e->AddEventListener("enterFrame", moveListener_);
    }
}

void MyWater::reflect(const std::string& address, const std::shared_ptr<raster::Picture>& picture)
{
    // A failed picture, a water cleaned meanwhile or a picture since replaced reflects nothing.
    if (!picture || !waterMaterial_ || address != reflectionPicture) {
        return;
    }
    auto cube = scene3d::CubeTexture::fromOnePicture(*picture, kReflectionSide);
    if (!cube) {
        return;
    }
    // The old reflection goes only after the new cube exists, so a picture that cannot be
    // converted leaves it in place.
    dropReflection();
    reflectionMethod_ = std::make_shared<scene3d::EnvMapMethod>(std::move(cube));
    waterMaterial_->addMethod(reflectionMethod_);
}

void MyWater::reflectSkyBox()
{
    TorvaneEngine* e = engine();
    auto sky = e ? std::dynamic_pointer_cast<MySkyBox>(e->GetModelByName(skyBox)) : nullptr;
    if (!sky) {
        return;
    }
    // Both pointers are weak, so the waiting callback keeps neither the water nor the sky alive.
    std::weak_ptr<scene3d::Node> weak = weak_from_this();
    std::weak_ptr<MySkyBox> weakSky = sky;
    sky->OnLoadComplete([weak, weakSky] {
        auto self = std::static_pointer_cast<MyWater>(weak.lock());
        auto box = weakSky.lock();
        if (!self || !box || !self->waterMaterial_) {
            return;
        }
        // The old reflection is dropped before the cube is checked, so a sky box that ends up
        // without one leaves the water with no reflection.
        self->dropReflection();
        if (box->cubeTexture()) {
            self->reflectionMethod_ = std::make_shared<scene3d::EnvMapMethod>(box->cubeTexture());
            self->waterMaterial_->addMethod(self->reflectionMethod_);
        }
    });
}

void MyWater::dropReflection()
{
    if (reflectionMethod_ && waterMaterial_) {
        waterMaterial_->removeMethod(*reflectionMethod_);
    }
    reflectionMethod_.reset();
}

// Needs waterMaterial_ to be set. The constant holds alpha in its top byte while Rgba takes it
// last, so 0x80112233 would become 0x11, 0x22, 0x33, 0x80.
void MyWater::paint()
{
    // One colour with its transparency; the lights and the ripples do the rest in the shader.
    static constexpr raster::Rgba kWater{(kWaterArgb >> 16) & 0xFF, (kWaterArgb >> 8) & 0xFF, kWaterArgb & 0xFF,
                                         kWaterArgb >> 24};
    waterMaterial_->setTexture(scene3d::Texture::create(raster::Picture(kSurfaceSide, kSurfaceSide, kWater)));
}

void MyWater::setFog(const std::string& name)
{
    // The name is stored before any early return, so buildWater can apply it later. An empty or
    // unknown name still removes the current fog, and a disposed fog is not attached.
    fog_ = name;
    auto* surface = dynamic_cast<scene3d::TextureMaterial*>(material().get());
    if (!surface) {
        return;
    }
    if (fogMethod_) {
        surface->removeMethod(*fogMethod_);
        fogMethod_.reset();
    }
    TorvaneEngine* e = engine();
    if (name.empty() || !e || !e->running()) {
        return;
    }
    auto fog = std::dynamic_pointer_cast<scene3d::FogMethod>(e->lights().fogByName(name));
    if (fog && !fog->disposed()) {
        surface->addMethod(fog);
        fogMethod_ = std::move(fog);
    }
}

void MyWater::setEnableAlpha(bool on)
{
    enableAlpha_ = on;
    if (waterMaterial_) {
        waterMaterial_->setAlphaBlending(on);
    }
}

void MyWater::MoveWater(double amount)
{
    // Each offset is derived from the one before, so a single NaN would stay in it for good.
    if (std::isnan(amount) || !normalMethod_) {
        return;
    }
    // The speeds are distances per unit of amount: speedx1 of 0.01 with an amount of 2 shifts the
    // first layer by 0.02. A negative amount runs the water backwards.
    const glm::dvec2 first = glm::dvec2(normalMethod_->offset1()) + glm::dvec2(speedx1, speedy1) * amount;
    const glm::dvec2 second = glm::dvec2(normalMethod_->offset2()) + glm::dvec2(speedx2, speedy2) * amount;
    normalMethod_->setOffset1(glm::vec2(first));
    normalMethod_->setOffset2(glm::vec2(second));
}

void MyWater::clean()
{
    // The mesh lets go of the material before the members do. With waterMaterial_ null, late
    // reflection callbacks return without effect, and with normalMethod_ null so does MoveWater.
    setMaterial(nullptr);
    normalMethod_.reset();
    fresnelMethod_.reset();
    waterMaterial_.reset();
    colorMaterial_.reset();
    reflectionMethod_.reset();
    fogMethod_.reset();
    MyMesh::clean();
}

const js::ClassTable& MyWater::table()
{
    using W = MyWater;
    // Entries made with field are stored without rebuilding anything, so a new skyBox name waits
    // for the next build, while enableAlpha and fog go through setters that change the current
    // material at once.
    static const js::ClassTable t = js::ClassBuilder<W>("MyWater", &MyPlane::table())
                                        .field("speedx1", &W::speedx1)
                                        .field("speedy1", &W::speedy1)
                                        .field("speedx2", &W::speedx2)
                                        .field("speedy2", &W::speedy2)
                                        .field("skyBox", &W::skyBox)
                                        .field("reflectionPicture", &W::reflectionPicture)
                                        .field("autoMoveWater", &W::autoMoveWater)
                                        .property("enableAlpha", &W::enableAlpha, &W::setEnableAlpha)
                                        .property("fog", &W::fog, &W::setFog)
                                        .writeOnly("MoveWater", &W::MoveWater)
                                        .writeOnly("lightPicker", &W::setLightPicker)
                                        .method("IncrementMoveWater", &W::IncrementMoveWater)
                                        .method("Init", [](W& w) { w.Init(); })
                                        .method("clean", [](W& w) { w.clean(); })
                                        .build();
    return t;
}

}  // namespace torvane
