/*
 * Material records are driven through their setters on a running engine, and the tests check what
 * ends up on the surface material behind them: the shadow method, the normal and specular maps,
 * and the light map, fog and reflection methods. The fixture supplies the engine, two lights and a
 * record on a picture; a test sets a property, settles the rig where a picture has to load, then
 * reads the surface. Shadow and fog changes show at once, pictures after settling. Two tests build
 * their own rig because they need a stopped engine or a record without a picture.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/LightMapMethod.hpp"
#include "platform/scene3d/NearShadowMapMethod.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "scene/MyFog.hpp"
#include "scene/MyMaterial.hpp"
#include "scene/MyMaterialRig.hpp"
#include "scene/MySkyBox.hpp"

using namespace torvane;
using torvane::testing::MaterialRig;

namespace {

// A running engine with a sun (directional) and a lamp (point), and a record on a picture.
struct Lit : ::testing::Test {
    // The order counts: the pictures are written before the record names one, and the engine plays
    // before a test sets a map, since a map set outside a run is stored without reaching the
    // surface.
    void SetUp() override
    {
        rig.writePicture("wood.png", raster::Picture(4, 4, {200, 150, 100, 255}));
        // This one picture serves as normal, specular and light map and as reflection. The tests
        // look at its presence and its width of 4, so its colours play no part.
        rig.writePicture("bumps.png", raster::Picture(4, 4, {128, 128, 255, 255}));
        rig.run("engine.AddDirectionalLight('sun', 1); engine.AddPointLight('lamp', 2);");
        rig.h.engine->Play();
        record = std::make_shared<MyMaterial>();
        record->setName("wood");
        record->setPicture("wood.png");
    }

    // The surface material is looked up again on each call, so a test sees the one now in force
    // even if a setter has replaced it. The record must already have one, as the result is
    // dereferenced unchecked.
    scene3d::Material& surface() { return *record->surfaceMaterial(); }

    // Walks the surface's method list and returns the first entry that is a T or derives from it.
    // Null means that no such method is applied, which several tests expect.
    template <class T>
    std::shared_ptr<T> method() const
    {
        for (const auto& m : record->surfaceMaterial()->methods())
            if (auto t = std::dynamic_pointer_cast<T>(m)) return t;
        return nullptr;
    }

    // Declared before the record, so the fixture lets go of the record while the engine in the rig
    // is still alive.
    MaterialRig rig;
    std::shared_ptr<MyMaterial> record;
};

// ---------------------------------------------------------------- shadows

TEST_F(Lit, ShadowTypeMakesTheMethodOfItsNameForTheFirstPickedLight)
{
    using F = scene3d::ShadowFilter;
    // `type` is what gets set, `stored` what reads back, and an empty `filter` means no shadow
    // method at all. "Soft" under the lamp reads back as "Hard", while the unknown "Blurry" is
    // kept as text but makes no method.
    const struct {
        const char* lights;
        const char* type;
        const char* stored;
        std::optional<F> filter;
    } cases[] = {
        {"sun", "Hard", "Hard", F::Hard},
        {"sun", "Soft", "Soft", F::Soft},
        {"sun", "Filtered", "Filtered", F::Filtered},
        {"sun", "Triple Filtered", "Triple Filtered", F::TripleFiltered},
        {"lamp", "Soft", "Hard", F::Hard},  // a light that is not directional casts hard shadows
        {"lamp", "Hard", "Hard", F::Hard},
        {"sun", "None", "None", std::nullopt},
        {"sun", "Blurry", "Blurry", std::nullopt},
    };
    // One record goes through the rows in turn, so each row also tests the change from the one
    // before: "None" has to drop the hard method that the lamp row left behind.
    for (const auto& c : cases) {
        record->setLightPicker(c.lights);
        record->setShadowType(c.type);
        EXPECT_EQ(record->shadowType(), c.stored) << c.type;
        const auto method = record->GetShadowMapMethod();
        EXPECT_EQ(surface().shadowMethod(), method) << c.type;
        // Stops here on a mismatch; past this point a method implies a filter in the row, so
        // reading `*c.filter` is valid.
        ASSERT_EQ(method != nullptr, c.filter.has_value()) << c.type;
        if (method) {
            EXPECT_EQ(method->filter(), *c.filter) << c.type;
            EXPECT_EQ(method->light(), record->firstPickedLight()) << c.type;
        }
    }
}

TEST_F(Lit, ShadowTypeWithoutPickedLightsIsOnlyStored)
{
    // No picker is set yet, so there is no first light to build a method for, and the type is
    // merely remembered.
    record->setShadowType("Soft");
    EXPECT_EQ(record->shadowType(), "Soft");
    EXPECT_EQ(record->GetShadowMapMethod(), nullptr);
    EXPECT_EQ(surface().shadowMethod(), nullptr);
    // Once the lights are there, Init makes the method.
    record->setLightPicker("sun");
    record->Init();
    ASSERT_NE(surface().shadowMethod(), nullptr);
    EXPECT_EQ(surface().shadowMethod()->filter(), scene3d::ShadowFilter::Soft);
}

TEST_F(Lit, ShadowDistanceWrapsOnlyAPositiveNumberUnderADirectionalLight)
{
    // `stored` is the number read back and `wrapped` tells whether a near method surrounds the
    // plain one. "-5" is kept as -5 without wrapping, "far" reads as 0, and 500 under the lamp is
    // kept but has no effect on the method.
    const struct {
        const char* lights;
        js::Value distance;
        bool wrapped;
        double stored;
    } cases[] = {
        {"sun", js::Value("500"), true, 500},   {"sun", js::Value(250.0), true, 250},
        {"lamp", js::Value("500"), false, 500}, {"sun", js::Value("-5"), false, -5},
        {"sun", js::Value("far"), false, 0},    {"sun", js::Value(""), false, 0},
        {"sun", js::Value(), false, 0},
    };
    for (const auto& c : cases) {
        // A new record for each row, so that no near wrapper from an earlier row is taken for the
        // plain method.
        record = std::make_shared<MyMaterial>();
        record->setPicture("wood.png");
        record->setLightPicker(c.lights);
        record->setShadowType("Hard");
        // Taken before the distance is set: the checks below compare identity, so the wrapper must
        // hold this very object and an unwrapped row must leave it in force.
        const auto base = record->GetShadowMapMethod();
        ASSERT_NE(base, nullptr);
        record->setShadowDistance(c.distance);
        const auto inForce = record->GetShadowMapMethod();
        EXPECT_EQ(surface().shadowMethod(), inForce);
        EXPECT_EQ(record->shadowDistanceNumber(), c.stored) << c.distance.toString();
        auto near = std::dynamic_pointer_cast<scene3d::NearShadowMapMethod>(inForce);
        EXPECT_EQ(near != nullptr, c.wrapped) << c.lights << " " << c.distance.toString();
        if (near) {
            EXPECT_EQ(near->base(), base);
            EXPECT_FLOAT_EQ(near->nearDistance(), static_cast<float>(c.stored));
        } else {
            EXPECT_EQ(inForce, base);
        }
    }
}

TEST_F(Lit, NewShadowTypeKeepsTheNearLimitAndNoneDropsEveryShadowMethod)
{
    record->setLightPicker("sun");
    record->setShadowType("Hard");
    record->setShadowDistance(js::Value("500"));
    // The distance is already set, so this is the near wrapper around the hard method, not the
    // plain method itself. Its `base()` is what the new type must release.
    const auto firstBase = record->GetShadowMapMethod();
    record->setShadowType("Soft");
    auto near = std::dynamic_pointer_cast<scene3d::NearShadowMapMethod>(surface().shadowMethod());
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->filter(), scene3d::ShadowFilter::Soft);
    EXPECT_FLOAT_EQ(near->nearDistance(), 500);
    EXPECT_TRUE(std::dynamic_pointer_cast<scene3d::NearShadowMapMethod>(firstBase)->base()->disposed());

    record->setShadowType("None");
    EXPECT_EQ(surface().shadowMethod(), nullptr);
    EXPECT_EQ(record->GetShadowMapMethod(), nullptr);
    // The test still holds the old wrapper, which is why its disposed state can be read after the
    // surface has dropped it.
    EXPECT_TRUE(near->disposed());
}

TEST_F(Lit, ResetLeavesTheMaterialWithoutShadowsMapsOrReflection)
{
    rig.run("var sky = engine.skybox(); sky.name = 'sky'; engine.Add3DObject(7, sky, null, '');");
    record->setLightPicker("sun");
    record->setShadowType("Hard");
    record->setShadowDistance(js::Value("500"));
    record->setNormalMap("bumps.png");
    record->setLightMap("bumps.png");
    record->setReflectionPicture("bumps.png");
    rig.settle();
    // These three must be present first; otherwise finding them null after the reset would prove
    // nothing.
    ASSERT_NE(surface().normalMap(), nullptr);
    ASSERT_NE(method<scene3d::LightMapMethod>(), nullptr);
    ASSERT_NE(method<scene3d::EnvMapMethod>(), nullptr);

    record->Reset();
    EXPECT_EQ(surface().shadowMethod(), nullptr);
    EXPECT_EQ(surface().normalMap(), nullptr);
    EXPECT_EQ(method<scene3d::LightMapMethod>(), nullptr);
    EXPECT_EQ(method<scene3d::EnvMapMethod>(), nullptr);
    // The rest stays for the command to set again.
    EXPECT_NE(surface().lightPicker(), nullptr);
    EXPECT_EQ(record->picture(), "wood.png");
}

// ---------------------------------------------------------------- maps

TEST_F(Lit, MapsArriveOnTheTextureMaterialAndAFailedLoadClearsThem)
{
    record->setNormalMap("bumps.png");
    record->setSpecularMap("bumps.png");
    EXPECT_EQ(surface().normalMap(), nullptr);  // not yet arrived
    rig.settle();
    ASSERT_NE(surface().normalMap(), nullptr);
    EXPECT_NE(surface().specularMap(), nullptr);
    EXPECT_EQ(surface().normalMap()->width(), 4);

    record->setNormalMap("missing.png");
    // The settle gets an explicit span for the load that fails. Afterwards the map that arrived
    // earlier must be gone rather than left on the surface.
    rig.settle(20000);
    EXPECT_EQ(surface().normalMap(), nullptr);
    record->setSpecularMap("");
    // No settle comes between the set and this check: the clearing happens within the setter.
    EXPECT_EQ(surface().specularMap(), nullptr);
}

TEST_F(Lit, LightMapTakesTheSecondUvSetWhenAskedAtItsArrival)
{
    // The flag is set before the map because it is read when the picture arrives. Both passes name
    // the same picture, so the second also shows that setting an unchanged name applies the map
    // again, with the flag's new value.
    for (bool secondary : {false, true}) {
        record->lightMapSecondaryUV = secondary;
        record->setLightMap("bumps.png");
        rig.settle();
        auto lightMap = method<scene3d::LightMapMethod>();
        ASSERT_NE(lightMap, nullptr);
        EXPECT_EQ(lightMap->blend(), scene3d::LightMapBlend::Multiply);
        EXPECT_EQ(lightMap->uv(), secondary ? scene3d::LightMapUv::Secondary : scene3d::LightMapUv::Primary);
        EXPECT_EQ(surface().methods().size(), 1u) << "the previous light map is removed";
    }
    record->RemoveLightmap();
    EXPECT_EQ(method<scene3d::LightMapMethod>(), nullptr);
}

TEST(MyMaterialMaps, MapsAndFogDoNothingOffATextureMaterialOrOutsideARun)
{
    MaterialRig rig;
    rig.writePicture("bumps.png", raster::Picture(4, 4, {128, 128, 255, 255}));
    rig.run("engine.AddFog('mist', 3);");
    auto stopped = std::make_shared<MyMaterial>();
    stopped->setPicture("bumps.png");
    // Set while the engine is stopped, so just the name is kept. Playing and calling Init
    // afterwards does not make up for it.
    stopped->setNormalMap("bumps.png");
    rig.h.engine->Play();
    stopped->Init();
    rig.settle();
    EXPECT_EQ(stopped->normalMap(), "bumps.png");
    EXPECT_EQ(stopped->surfaceMaterial()->normalMap(), nullptr) << "Init does not apply maps";

    auto coloured = std::make_shared<MyMaterial>();
    // A colour gives the record a surface that is not a texture material. The maps and the fog
    // then find nothing to apply to, although the fog's name is still stored.
    coloured->setColor("0xff0000");
    coloured->setNormalMap("bumps.png");
    coloured->setLightMap("bumps.png");
    coloured->setFog("mist");
    rig.settle();
    EXPECT_EQ(coloured->fog(), "mist");
    EXPECT_EQ(coloured->surfaceMaterial()->normalMap(), nullptr);
    EXPECT_TRUE(coloured->surfaceMaterial()->methods().empty());
}

// ---------------------------------------------------------------- fog

TEST_F(Lit, FogComesFromTheRegistryAndCleanReleasesIt)
{
    rig.run("var mist = engine.AddFog('mist', 3); mist.fogColor = 0x336699; mist.maxDistance = 800;");
    record->setFog("mist");
    auto fog = method<scene3d::FogMethod>();
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->color(), 0x336699u);
    EXPECT_EQ(fog->minDistance(), 0);
    EXPECT_EQ(fog->maxDistance(), 800);
    // Distances that are not finite are refused: the fog keeps 0 and 800.
    rig.run("mist.minDistance = NaN; mist.maxDistance = 1 / 0;");
    EXPECT_EQ(fog->minDistance(), 0);
    EXPECT_EQ(fog->maxDistance(), 800);
    // A second record on another picture shares the one fog.
    auto other = std::make_shared<MyMaterial>();
    rig.writePicture("stone.png", raster::Picture(4, 4, {9, 9, 9, 255}));
    other->setPicture("stone.png");
    other->setFog("mist");
    EXPECT_EQ(other->surfaceMaterial()->methods().front(), fog);

    rig.h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    EXPECT_TRUE(fog->disposed());
    // The next run's fog of that name takes the place of the released one.
    rig.h.engine->Play();
    rig.run("engine.AddFog('mist', 3);");
    // Init looks the stored name up again, so the new fog has to be registered before this call.
    record->Init();
    ASSERT_EQ(surface().methods().size(), 1u);
    // `fog` still holds the released object, so its address cannot have been reused and the
    // comparison is sound.
    EXPECT_NE(surface().methods().front(), fog);
    EXPECT_FALSE(surface().methods().front()->disposed());
    record->setFog("");
    EXPECT_TRUE(surface().methods().empty());
}

// ---------------------------------------------------------------- reflections

TEST(MyMaterialReflections, ReflectionPictureTurnsADefaultRecordIntoAWhiteReflectiveColour)
{
    MaterialRig rig;
    rig.writePicture("sky.png", raster::Picture(16, 8, {0, 0, 255, 255}));
    rig.h.engine->Play();
    // This record has neither a colour nor a picture, so setting the reflection has to create a
    // surface first. That happens at once, in white, while the reflection method waits for its
    // picture.
    auto record = std::make_shared<MyMaterial>();
    record->setReflectionPicture("sky.png");
    auto* colour = dynamic_cast<scene3d::ColorMaterial*>(record->surfaceMaterial().get());
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->color(), 0xFFFFFFu);
    EXPECT_EQ(record->envMapMethod(), nullptr);
    rig.settle();
    ASSERT_NE(record->envMapMethod(), nullptr);
    const auto cube = record->envMapMethod()->cubeTexture();
    ASSERT_NE(cube, nullptr);
    // The faces have a fixed size, whatever the 16 by 8 of the source picture.
    EXPECT_EQ(cube->size(), MySkyBox::kFaceSize);
    // Index 2 is the blue byte of the first pixel. The source is blue throughout, so it must be
    // 255 whichever part of the picture lands there.
    EXPECT_EQ(cube->face(scene3d::CubeTexture::PositiveY)->pixels()[2], 255);

    // Removal takes the method off the surface but keeps the cube alive; the failed load further
    // down is what disposes of it.
    record->RemoveEnvMap();
    EXPECT_TRUE(record->surfaceMaterial()->methods().empty());
    EXPECT_FALSE(cube->disposed()) << "the record's own cube stays";
    record->setReflectionPicture("missing.png");
    rig.settle(20000);
    EXPECT_EQ(record->envMapMethod(), nullptr);
    EXPECT_TRUE(cube->disposed());
}

}  // namespace
