/*
 * Builds waters on a playing engine with a manual clock, in edit mode and on an offscreen surface,
 * and checks what each build leaves behind. The usual order is to create the water, set its
 * properties, call Init to build the material and its methods, advance frames, then read the built
 * parts back. The normal method carries the ripple offsets, the reflection method a cube texture,
 * and the material the light picker, blending and fog. The normal method is absent before Init and
 * after clean, so MoveWater is sent at those times too.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyWater.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/LightPicker.hpp"
#include "platform/scene3d/OffscreenSurface.hpp"
#include "platform/scene3d/View.hpp"
#include "scene/EnvironmentFactories.hpp"
#include "scene/LightFactories.hpp"
#include "scene/MySkyBox.hpp"

using namespace torvane;
using torvane::testing::PhysicsHarness;

namespace {

// A playing engine (game mode) on the manual clock.
class MyWaterTest : public ::testing::Test {
protected:
    std::shared_ptr<MyWater> water(const std::string& name)
    {
        auto w = std::make_shared<MyWater>();
        // Adding does not build the water: each test sets its properties first and then calls Init
        // itself.
        h.add(w, name);
        return w;
    }
    PhysicsHarness h;
};

double maxU(const MyWater& w)
{
    double most = 0;
    // front() needs at least one sub-geometry. The list holds u and v in turn, so steps of 2 visit
    // u alone.
    const auto& uvs = w.geometry()->subGeometries().front()->uvs();
    for (std::size_t i = 0; i < uvs.size(); i += 2) most = std::max<double>(most, uvs[i]);
    return most;
}

}  // namespace

TEST_F(MyWaterTest, MoveWaterScrollsEachLayerByItsOwnSpeed)
{
    auto w = water("lake");
    w->setProperty("MoveWater", 5);  // not built yet: nothing to scroll
    w->Init();
    ASSERT_NE(w->normalMethod(), nullptr);
    EXPECT_EQ(w->normalMethod()->offset1(), glm::vec2(0));
    // A move of 2 shifts the first layer by 2 x 0.001 on both axes, and the second by 2 x 0.0006
    // on x and 2 x 0.0007 on y. The NAN sent after it must be dropped: added to an offset, it
    // would leave NaN there for good and the checks below would fail.
    w->setProperty("MoveWater", 2);
    w->setProperty("MoveWater", NAN);
    EXPECT_NEAR(w->normalMethod()->offset1().x, 0.002, 1e-7);
    EXPECT_NEAR(w->normalMethod()->offset1().y, 0.002, 1e-7);
    EXPECT_NEAR(w->normalMethod()->offset2().x, 0.0012, 1e-7);
    EXPECT_NEAR(w->normalMethod()->offset2().y, 0.0014, 1e-7);
}

TEST_F(MyWaterTest, AutoMoveWaterScrollsOncePerFrameOfPlay)
{
    auto w = water("lake");
    w->setProperty("autoMoveWater", true);
    w->Init();
    h.frames(10);
    // One step of 0.001 a frame: 10 frames of play give 0.010, and the 10 paused frames that
    // follow add nothing.
    EXPECT_NEAR(w->normalMethod()->offset1().x, 0.010, 1e-6);
    h.engine->Pause();
    h.frames(10);
    EXPECT_NEAR(w->normalMethod()->offset1().x, 0.010, 1e-6);
    // A second Init builds nothing again and adds no second listener.
    h.engine->Play();
    w->Init();
    // One more step makes 0.011; a doubled listener would make 0.012.
    h.frames(1);
    EXPECT_NEAR(w->normalMethod()->offset1().x, 0.011, 1e-6);
}

TEST_F(MyWaterTest, NormalMapRepeatsOncePerHundredUnits)
{
    auto w = water("lake");
    // 1000 / 100 = 10 repeats along u. The height differs, so swapped axes would show up as 3.
    w->setProperty("width", 1000);
    w->setProperty("height", 300);
    w->Init();
    EXPECT_NEAR(maxU(*w), 10, 1e-4);
}

TEST(MyWaterLightTest, FirstWaterInAnUnlitSceneAddsItsOwnLightAndTheNextUsesIt)
{
    // A playing engine whose factory makes real lights.
    torvane::testing::Log log;
    // The log and the stage are declared before the engine, so they are destroyed after it; the
    // fakes below are handed the log's address.
    torvane::testing::FakeStage stage;
    EngineServices s;
    auto factories = std::make_unique<FactoryTable>();
    LightFactories::addTo(*factories);
    s.factory = std::move(factories);
    s.physics = std::make_unique<ScenePhysics>();
    s.view = std::make_unique<torvane::testing::FakeView>(&log);
    s.camera = std::make_unique<torvane::testing::FakeCamera>(&log);
    s.renderSurface = std::make_unique<torvane::testing::FakeSurface>(&log);
    TorvaneEngine engine(
        stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
    engine.OnContextCreated();
    // Play has to come before Init: a water initialised in edit mode gets no water material, so
    // there would be no light picker to look at.
    engine.Play();

    auto first = std::make_shared<MyWater>();
    first->Init();
    ASSERT_EQ(engine.lights().namedLights().size(), 1u);
    const GameObjectPtr light = engine.lights().namedLights().front();
    // Named after a fresh object id.
    EXPECT_EQ(engine.lights().lightByName("WaterLight" + std::to_string(engine.GetCurObjectId())), light);
    ASSERT_NE(first->waterMaterial()->lightPicker(), nullptr);
    auto second = std::make_shared<MyWater>();
    second->Init();
    EXPECT_EQ(engine.lights().namedLights().size(), 1u);
    ASSERT_NE(second->waterMaterial()->lightPicker(), nullptr);
    // The named light is both a GameObject and a scene3d::Light, so it is cast across to Light
    // before the two addresses are compared.
    EXPECT_EQ(second->waterMaterial()->lightPicker()->firstLight().get(), dynamic_cast<scene3d::Light*>(light.get()));
}

TEST_F(MyWaterTest, EnableAlphaSwitchesBlendingOfTheBuiltWater)
{
    auto w = water("lake");
    w->Init();
    EXPECT_TRUE(w->waterMaterial()->alphaBlending());
    EXPECT_EQ(w->material(), w->waterMaterial());
    // Sent after Init, this has to change the material already built, not just the stored
    // property.
    w->setProperty("enableAlpha", false);
    EXPECT_FALSE(w->waterMaterial()->alphaBlending());
    EXPECT_FALSE(w->getProperty("enableAlpha").toBoolean());
}

TEST_F(MyWaterTest, ReflectionPictureWinsOverTheSkyBoxAndAFailedOneReflectsNothing)
{
    h.engine->assetCache().bitmapChache["sky.png"] =
        std::make_shared<raster::Picture>(8, 8, raster::Rgba{255, 255, 255, 255});
    auto w = water("lake");
    w->setProperty("reflectionPicture", "sky.png");
    w->setProperty("skyBox", "sky");
    w->Init();
    // No object called sky is added in this test, so a reflection present right after Init comes
    // from the cached picture.
    ASSERT_NE(w->reflectionMethod(), nullptr);
    EXPECT_EQ(w->reflectionMethod()->cubeTexture()->size(), MyWater::kReflectionSide);

    auto dry = water("pond");
    dry->setProperty("reflectionPicture", "missing.png");
    dry->Init();
    // Gives the missing picture time to fail. The failure costs only the reflection; the water
    // material stays.
    h.frames(5);
    EXPECT_EQ(dry->reflectionMethod(), nullptr);
    EXPECT_NE(dry->waterMaterial(), nullptr);
}

TEST_F(MyWaterTest, WaterBuiltBeforeItsSkyBoxReflectsItOnceTheFacesArrive)
{
    auto& cache = h.engine->assetCache().bitmapChache;
    const char* faces[] = {"right", "left", "top", "bottom", "front", "back"};
    for (const char* face : faces)
        cache[std::string(face) + ".png"] = std::make_shared<raster::Picture>(8, 8, raster::Rgba{90, 120, 200, 255});
    auto sky = std::make_shared<MySkyBox>();
    h.add(sky, "sky");
    auto w = water("lake");
    w->setProperty("skyBox", "sky");
    w->Init();
    // The sky box is found by name but has no cube texture until its faces are set, so there is
    // nothing to reflect yet.
    EXPECT_EQ(w->reflectionMethod(), nullptr);
    for (const char* face : faces) sky->setProperty(face, std::string(face) + ".png");
    ASSERT_NE(sky->cubeTexture(), nullptr);
    ASSERT_NE(w->reflectionMethod(), nullptr);
    // The sky's own texture is used, not one built again from the six pictures.
    EXPECT_EQ(w->reflectionMethod()->cubeTexture(), sky->cubeTexture());
    // Holding a reflection method is not enough: it must also be attached to the material that is
    // drawn.
    EXPECT_TRUE(w->waterMaterial()->hasMethod(*w->reflectionMethod()));

    auto far = water("sea");
    far->setProperty("skyBox", "nosuchsky");
    far->Init();
    EXPECT_EQ(far->reflectionMethod(), nullptr);
}

TEST_F(MyWaterTest, NamedFogRidesOnTheWaterMaterial)
{
    auto table = std::make_unique<FactoryTable>();
    EnvironmentFactories::addTo(*table);
    // The table with the fog factory has to be in place before AddFog, which gets its object from
    // there.
    h.engine->services().factory = std::move(table);
    const GameObjectPtr mist = h.engine->AddFog("mist");
    ASSERT_NE(mist, nullptr);
    auto w = water("lake");
    w->setProperty("fog", "mist");
    w->Init();
    const auto* fog = dynamic_cast<scene3d::MaterialMethod*>(mist.get());
    ASSERT_NE(fog, nullptr);
    EXPECT_TRUE(w->waterMaterial()->hasMethod(*fog));
    w->setProperty("fog", "");
    EXPECT_FALSE(w->waterMaterial()->hasMethod(*fog));
    EXPECT_EQ(w->getProperty("fog").toString(), "");
}

TEST_F(MyWaterTest, CleanReleasesTheMaterialsAndLaterMovesDoNothing)
{
    auto w = water("lake");
    w->setProperty("autoMoveWater", true);
    w->Init();
    w->clean();
    EXPECT_EQ(w->material(), nullptr);
    EXPECT_EQ(w->waterMaterial(), nullptr);
    EXPECT_EQ(w->normalMethod(), nullptr);
    h.frames(3);  // the engine's listener still calls; nothing is left to scroll
    // As before Init, there is no normal method here, so the call must return without using one.
    w->setProperty("MoveWater", 1);
}

TEST_F(MyWaterTest, ACollidingWaterHoldsBodiesUpAsItsPlaneDoes)
{
    // Water is a plane to physics: no buoyancy, a static surface when its command asks for one.
    auto w = water("lake");
    w->setProperty("width", 2000);
    w->setProperty("height", 2000);
    w->setProperty("static", true);
    w->setProperty("collision", true);
    w->Init();
    auto box = std::make_shared<MyCube>();
    box->setY(500);
    box->setCollision(true);
    h.add(box, "box");
    h.seconds(4);
    // The plane's collision box is 1 unit thick around y = 0, so its top is at 0.5; half the
    // cube's height of 100 on top of that puts the centre at 50.5.
    EXPECT_NEAR(box->y(), 50.5, 1.0);
    EXPECT_TRUE(box->IsCollideObject("lake"));
}

TEST(MyWaterEditTest, EditModeShowsHalfClearBlueAndDoesNotScroll)
{
    torvane::testing::EngineHarness h;
    auto w = std::make_shared<MyWater>();
    w->Init();
    EXPECT_EQ(w->waterMaterial(), nullptr);
    ASSERT_EQ(w->material(), w->colorMaterial());
    EXPECT_EQ(w->colorMaterial()->color(), 0x0000FFu);
    EXPECT_FLOAT_EQ(w->material()->alpha(), 0.5f);
    EXPECT_TRUE(w->material()->bothSides());
    w->setProperty("MoveWater", 3);
    EXPECT_EQ(w->normalMethod(), nullptr);
}

TEST(MyWaterRenderTest, SurfaceDrawsAndEachLayerMovesWithTheManualClock)
{
    // Either normal layer alone moves the ripples the shader draws.
    for (int layer : {1, 2}) {
        SCOPED_TRACE(layer);
        // A new harness for each pass starts the clock and the offsets afresh, so the second layer
        // is not judged on movement left by the first.
        PhysicsHarness h;
        scene3d::testing::OffscreenSurface screen;

        auto w = std::make_shared<MyWater>();
        w->setProperty("autoMoveWater", true);
        // With all four speeds at 0 and just one layer's pair set again, any change in the picture
        // belongs to that layer.
        for (const char* speed : {"speedx1", "speedy1", "speedx2", "speedy2"}) w->setProperty(speed, 0);
        w->setProperty(layer == 1 ? "speedx1" : "speedx2", 0.05);
        w->setProperty(layer == 1 ? "speedy1" : "speedy2", 0.03);
        w->setProperty("rotationX", -90);  // stood up facing the camera
        w->setProperty("z", 300);
        // The light the engine would lend it: the ripples play in its light.
        auto sun = std::make_shared<scene3d::DirectionalLight>(glm::vec3(0.3f, -0.4f, 1.0f));
        // Set before Init, which keeps a picker it finds on the material; the check after Init
        // relies on that.
        w->material()->setLightPicker(
            std::make_shared<scene3d::LightPicker>(std::vector<std::shared_ptr<scene3d::Light>>{sun}));
        h.add(w, "lake");
        w->Init();
        ASSERT_EQ(w->waterMaterial()->lightPicker()->firstLight(), sun);
        screen.view->scene()->addChild(std::static_pointer_cast<scene3d::Node>(w));
        // Clears, renders and reads back without advancing the clock, so two calls in a row must
        // give equal pictures.
        const auto frame = [&] {
            screen.device->clear(0, 0, 0);
            screen.view->render(*screen.device);
            EXPECT_EQ(screen.view->renderError(), "");
            return screen.device->readBackBuffer();
        };
        const raster::Picture before = frame();
        // Water-coloured at the centre: blue above red and green, blended half over black.
        const raster::Rgba centre = before.pixel(100, 100);
        EXPECT_GT(centre.b, centre.r);
        EXPECT_GT(centre.b, 20);
        // The water does not reach the corner, which keeps the clear colour.
        EXPECT_EQ(before.pixel(2, 2), (raster::Rgba{0, 0, 0, 255}));
        EXPECT_EQ(frame(), before);  // no time, no movement

        h.frames(5);
        const raster::Picture after = frame();
        int changed = 0;
        // Compares a window of 60 x 60 = 3600 pixels around the centre; each differing pixel adds
        // 1, and more than 500 must differ.
        for (int y = 70; y < 130; ++y)
            for (int x = 70; x < 130; ++x) changed += before.pixel(x, y) != after.pixel(x, y);
        EXPECT_GT(changed, 500);
        screen.close();
    }
}
