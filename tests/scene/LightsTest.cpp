/*
 * Checks the light registry and the two light types, partly through scripts run in a material rig
 * and partly on light objects built directly. Scripts create lights and set their properties; the
 * tests then read the values back or look the lights up in the engine by id and name. Much of it
 * concerns what each setter does with NaN, negative and zero input, which differs from property to
 * property.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "engine/support/FakeObject.hpp"
#include "scene/MyDirectionalLight.hpp"
#include "scene/MyMaterialRig.hpp"
#include "scene/MyPointLight.hpp"

using namespace torvane;
using torvane::testing::MaterialRig;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(Lights, LastRegistrationUnderANameWinsAndEveryLightJoinsARunningScene)
{
    MaterialRig rig;
    rig.h.engine->Play();
    rig.run("var a = engine.AddPointLight('lamp', 1); var b = engine.AddDirectionalLight('lamp', 2);");
    const auto first = rig.h.engine->lights().lightById(1);
    const auto second = rig.h.engine->lights().lightById(2);
    ASSERT_NE(std::dynamic_pointer_cast<MyPointLight>(first), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<MyDirectionalLight>(second), nullptr);
    // The name now leads to the second light, but the first is still found by its id and stays in
    // the scene.
    EXPECT_EQ(rig.h.engine->lights().lightByName("lamp"), second);
    EXPECT_TRUE(rig.h.view->sceneHolds(*first));
    EXPECT_TRUE(rig.h.view->sceneHolds(*second));
    // The script gets back the very object it was given at creation, not a second wrapper.
    EXPECT_TRUE(rig.run("engine.GetModelById(2) === b").toBoolean());
}

TEST(Lights, CleanTakesEveryLightOutOfTheSceneAndReleasesIt)
{
    MaterialRig rig;
    rig.h.engine->Play();
    rig.run("engine.AddPointLight('lamp', 1); engine.AddPointLight('lamp', 2); engine.AddDirectionalLight('sun');");
    // Weak pointers keep the test from holding the lights alive itself. This light lost its name
    // to the second lamp, so it shows that Clean also reaches lights found by id alone.
    std::weak_ptr<GameObject> replaced = rig.h.engine->lights().lightById(1);
    std::weak_ptr<GameObject> sun = rig.h.engine->lights().lightByName("sun");
    rig.h.engine->Clean();
    EXPECT_EQ(rig.h.engine->lights().lightByName("lamp"), nullptr);
    EXPECT_TRUE(rig.h.view->scene.empty());
    // Script objects can still hold the lights after Clean, so expiry is checked after a
    // collection.
    rig.heap.collectGarbage();
    EXPECT_TRUE(replaced.expired());
    EXPECT_TRUE(sun.expired());
}

TEST(Lights, AmbientIsKeptAsGiven)
{
    MaterialRig rig;
    rig.run("var lamp = engine.AddPointLight('lamp'); var sun = engine.AddDirectionalLight('sun');");
    // The registry gives point lights 75; values above 1 stay what the project wrote.
    EXPECT_EQ(rig.run("lamp.ambient").toNumber(), 75);
    EXPECT_EQ(rig.run("sun.ambient").toNumber(), 1);
    EXPECT_EQ(rig.run("sun.ambient = 2.5; sun.ambient").toNumber(), 2.5);
    EXPECT_EQ(rig.run("sun.ambient = 0.25; sun.ambient").toNumber(), 0.25);
    // Negative values and NaN both end up as 0; there is no upper limit in these cases.
    EXPECT_EQ(rig.run("sun.ambient = -1; sun.ambient").toNumber(), 0);
    EXPECT_EQ(rig.run("sun.ambient = NaN; sun.ambient").toNumber(), 0);
}

TEST(Lights, FallOffIsAtLeastOneAndIgnoresNaN)
{
    MyPointLight lamp;
    struct Case {
        double in, fallOff;
    };
    // The order matters: NaN must leave the 500 set just before it. Zero and -20 are raised to 1,
    // and 70000 passes unchanged.
    for (const Case& c : {Case{500, 500}, Case{NaN, 500}, Case{0, 1}, Case{-20, 1}, Case{70000, 70000}}) {
        lamp.setFallOffDistance(c.in);
        EXPECT_NEAR(lamp.fallOff(), c.fallOff, 1e-2) << c.in;
        EXPECT_LE(lamp.radius(), lamp.fallOff()) << c.in;
    }
}

TEST(Lights, DirectionalShadowDistanceCountsNaNAsZero)
{
    MyDirectionalLight sun;
    // NaN overwrites the 500 stored before it with 0, unlike the fall-off, which keeps its old
    // value; negative distances are stored as they are.
    for (auto [in, stored] : {std::pair{500.0, 500.0}, {NaN, 0.0}, {-0.5, -0.5}, {0.0, 0.0}}) {
        sun.setShadowDistance(in);
        EXPECT_EQ(sun.shadowDistance(), stored) << in;
    }
}

TEST(Lights, PlaceAndTurnIgnoreNaN)
{
    MaterialRig rig;
    // Each NaN follows a valid value, so the old value must survive.
    rig.run(
        "var sun = engine.AddDirectionalLight('sun'); sun.x = 10; sun.x = NaN; sun.rotationY = 90;"
        "sun.rotationY = NaN;");
    EXPECT_EQ(rig.run("sun.x").toNumber(), 10);
    EXPECT_EQ(rig.run("sun.rotationY").toNumber(), 90);
}

TEST(Lights, PointLightOnTheCameraFollowsItWithOneListener)
{
    MaterialRig rig;
    auto camera = std::make_shared<torvane::testing::FakeObject>(&rig.h.log, "Camera");
    camera->props = {{"x", 1}, {"y", 2}, {"z", 3}};
    rig.h.engine->services().cameraObject = camera;
    rig.run("var lamp = engine.AddPointLight('lamp'); lamp.attachToCamera = true; lamp.Init();");
    // Stopped: nothing follows.
    EXPECT_EQ(rig.h.engine->scriptEvents().listenerCount(), 0u);

    rig.h.engine->Play();
    // The second Init must not add another listener.
    rig.run("lamp.Init(); lamp.Init();");
    EXPECT_EQ(rig.h.engine->scriptEvents().listenerCount(), 1u);
    // The position is copied when a frame runs, not in Init.
    rig.h.stage.frame(16);
    EXPECT_EQ(rig.run("lamp.x + ',' + lamp.y + ',' + lamp.z").toString(), "1,2,3");

    camera->props["x"] = 40;
    rig.h.engine->Clean();
    // Clean has removed the listener, so this frame runs without the lamp following the moved
    // camera.
    rig.h.stage.frame(16);
    EXPECT_EQ(rig.h.engine->scriptEvents().listenerCount(), 0u);
}
