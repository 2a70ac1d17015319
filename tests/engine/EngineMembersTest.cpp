/*
 * Checks the engine's smaller public members, from maths and object lookup to input and settings.
 * Tests tend to write through one route and read through another, for example by setting a value
 * on the setup object and reading it from the stage, the surface or a host hook. A harness engine
 * starts out stopped, so tests that depend on game mode call Play first.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/MyKeyboard.hpp"
#include "engine/support/EngineHarness.hpp"

namespace torvane::testing {
namespace {

// The angle 30 tells the units apart: as degrees its sine is 0.5, as radians it would be about
// -0.99. The small tolerance allows for rounding in the conversion.
TEST(EngineMembers, SinAndCosTakeDegrees)
{
    EngineHarness h;
    EXPECT_NEAR(h.engine->sin(90), 1.0, 1e-12);
    EXPECT_NEAR(h.engine->sin(30), 0.5, 1e-12);
    EXPECT_NEAR(h.engine->cos(180), -1.0, 1e-12);
}

// Two requests for "cube" give separate objects, while "message" is shared by all who ask for it.
// A type the factory does not know gives null and does not throw.
TEST(EngineMembers, FactoriesMakeNewObjectsButMessageIsOne)
{
    EngineHarness h;
    auto a = h.engine->factory("cube");
    auto b = h.engine->factory("cube");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(h.engine->factory("message"), h.engine->factory("message"));
    EXPECT_EQ(h.engine->factory("unknown"), nullptr);
}

TEST(EngineMembers, ProjectGuidAndMouseLockReachTheirServices)
{
    EngineHarness h;
    EXPECT_EQ(h.engine->GetProjectGuid(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // An optional keeps "hook not called" apart from "called with false". The stage and the hook
    // must both get the new state.
    std::optional<bool> hooked;
    h.engine->onSetMouseLock = [&](bool locked) { hooked = locked; };
    h.engine->SetMouseLock(true);
    EXPECT_TRUE(h.stage.mouseLocked);
    EXPECT_EQ(hooked, true);
}

// Registering a second light under the same name replaces the first in the name lookup, even when
// it is of another kind. An id of -1 stands for "no id" and is never stored as one. The defaults
// also differ: ambient is 75 for a point light and 0 for a directional one.
TEST(Lights, LastRegistrationWinsAndIdMinusOneIsByNameOnly)
{
    EngineHarness h;
    auto point = h.engine->AddPointLight("lamp");
    EXPECT_EQ(h.fake(point).props["ambient"], 75);
    EXPECT_EQ(h.engine->lights().lightByName("lamp"), point);
    EXPECT_FALSE(h.engine->lights().hasLightId(-1));
    auto sun = h.engine->AddDirectionalLight("lamp", 4);
    EXPECT_EQ(h.engine->lights().lightByName("lamp"), sun);
    EXPECT_EQ(h.engine->lights().lightById(4), sun);
    EXPECT_EQ(h.fake(sun).props["ambient"], 0);
    auto fog = h.engine->AddFog("mist");
    EXPECT_EQ(h.fake(fog).props["minDistance"], 0);
    EXPECT_EQ(h.fake(fog).props["maxDistance"], 5000);
    // The engine is stopped here, so making lights and fog registers them without putting them
    // into the scene.
    EXPECT_TRUE(h.view->scene.empty());
}

TEST(Lights, LightsMadeInGameModeEnterTheSceneAtOnce)
{
    EngineHarness h;
    h.engine->Play();
    auto light = h.engine->AddPointLight("lamp");
    EXPECT_TRUE(h.view->scene.contains(light.get()));
}

// The far distance follows the size of the registered objects, with 10000 as the least value and
// 100000 as the greatest. An empty registry gives the lower limit.
TEST(FarDistance, SumsScaledExtentsWithinLimits)
{
    EngineHarness h;
    EXPECT_EQ(h.engine->GetMaxDistance(), 10000);

    auto wide = h.object("wide");
    h.fake(wide).extents = ScaledExtents{{-5000.4, 0, 0}, {15000.2, 0, 0}};
    h.engine->Add3DObject(1, wide, nullptr, "scene");
    auto sky = h.object("sky");
    h.fake(sky).className_ = "MySkyBox";
    h.fake(sky).extents = ScaledExtents{{-1e6, 0, 0}, {1e6, 0, 0}};
    h.engine->Add3DObject(2, sky, nullptr, "scene");
    // The wide object spans 5000.4 + 15000.2 = 20000.6, which becomes 20001. The sky box is left
    // out by its class name; its span of two million would otherwise push the result to the upper
    // limit.
    EXPECT_EQ(h.engine->GetMaxDistance(), 20001);

    auto huge = h.object("huge");
    h.fake(huge).extents = ScaledExtents{{0, 0, 0}, {0, 120000, 0}};
    h.engine->Add3DObject(3, huge, nullptr, "scene");
    // A height of 120000 goes over the limit and is cut to 100000, so the y axis counts as well as
    // x.
    EXPECT_EQ(h.engine->GetMaxDistance(), 100000);
}

// Adds one light of each kind to a harness engine and turns it into a phone or a desktop. The
// engine tells the two apart by whether the accelerometer is supported.
struct ShadowHarness : EngineHarness {
    ShadowHarness(bool phone)
    {
        engine->accelerometer.setSupported(phone);
        point = engine->AddPointLight("p");
        sun = engine->AddDirectionalLight("d");
    }
    GameObjectPtr point;
    GameObjectPtr sun;
};

// On a desktop, "Soft" survives only for a directional light or when no light is given; a point
// light gets "Hard". "None" and an empty type pass through unchanged. A phone gets "Hard" even for
// the directional light, and "None" once mobile shadows are turned off, though an empty type stays
// empty.
TEST(ShadowRule, PhonesAndNonDirectionalLightsGetHardShadows)
{
    ShadowHarness desktop(false);
    EXPECT_EQ(desktop.engine->GetShadowType("Soft", desktop.point.get()), "Hard");
    EXPECT_EQ(desktop.engine->GetShadowType("Soft", desktop.sun.get()), "Soft");
    EXPECT_EQ(desktop.engine->GetShadowType("Soft", nullptr), "Soft");
    EXPECT_EQ(desktop.engine->GetShadowType("None", desktop.point.get()), "None");
    EXPECT_EQ(desktop.engine->GetShadowType("", desktop.point.get()), "");

    ShadowHarness phone(true);
    EXPECT_EQ(phone.engine->GetShadowType("Soft", phone.sun.get()), "Hard");
    phone.engine->setup.enableShadowsOnMobile = false;
    EXPECT_EQ(phone.engine->GetShadowType("Soft", phone.point.get()), "None");
    EXPECT_EQ(phone.engine->GetShadowType("", nullptr), "");
}

TEST(Input, KeyTableHasItsSixtySevenNames)
{
    const auto& keys = MyKeyboard::keys();
    ASSERT_EQ(keys.size(), 67u);
    EXPECT_EQ(keys.front(), (std::pair<std::string, int>{"Left", 37}));
    EXPECT_EQ(keys.back(), (std::pair<std::string, int>{"'", 222}));
    const std::vector<std::pair<const char*, int>> samples = {{"Space", 32}, {"ScrLk", 145}, {"A", 65},  {"Z", 90},
                                                              {"0", 48},     {"9", 57},      {"`", 192}, {"\\", 220}};
    for (const auto& [name, code] : samples) {
        EXPECT_EQ(MyKeyboard::code(name), code) << name;
    }
    // A name outside the table gives an empty optional, so it cannot be mistaken for a key code.
    EXPECT_EQ(MyKeyboard::code(","), std::nullopt);
}

// Presses arrive as codes and are read by name, so 81 sets "Q" and 38 sets "Up". The name must
// match in case: "up" finds nothing even while the key is down.
TEST(Input, KeyReadsThePressedStateByCaseSensitiveName)
{
    EngineHarness h;
    EXPECT_FALSE(h.engine->key("Q"));
    h.engine->OnKeyDown(81);
    EXPECT_TRUE(h.engine->key("Q"));
    h.engine->OnKeyUp(81);
    EXPECT_FALSE(h.engine->key("Q"));
    h.engine->OnKeyDown(38);
    EXPECT_TRUE(h.engine->key("Up"));
    EXPECT_FALSE(h.engine->key("up"));
    // An on-screen button writes the same map.
    h.engine->keys[*MyKeyboard::code("Space")] = true;
    EXPECT_TRUE(h.engine->key("Space"));
}

TEST(Input, MouseAndTiltState)
{
    EngineHarness h;
    h.engine->OnMouseDown(true);
    h.engine->OnRightMouseDown(true);
    EXPECT_TRUE(h.engine->mouse.isLeftMouseDown());
    EXPECT_TRUE(h.engine->mouse.isRightMouseDown());
    h.engine->Play();  // clears keys, not the buttons
    EXPECT_TRUE(h.engine->mouse.isLeftMouseDown());

    // The harness engine's accelerometer ignores the update and x stays 0. The one built with true
    // takes the values and flips the sign of x only, so 1, 2, 3 reads as -1, 2, 3.
    h.engine->accelerometer.update(1, 2, 3);
    EXPECT_EQ(h.engine->accelerometer.x(), 0);
    MyAccelerometer tilt(true);
    tilt.update(1, 2, 3);
    EXPECT_EQ(tilt.x(), -1);
    EXPECT_EQ(tilt.y(), 2);
    EXPECT_EQ(tilt.z(), 3);
}

TEST(Settings, FrameRateIsClampedAndNaNIgnored)
{
    EngineHarness h;
    // Rates are held between 30 and 60. The order matters: NaN comes last and must leave the 45
    // set just before it.
    const std::vector<std::pair<double, double>> cases = {{120, 60}, {10, 30}, {45, 45}, {std::nan(""), 45}};
    for (const auto& [given, expected] : cases) {
        h.engine->setup.setFrameRate(given);
        EXPECT_EQ(h.stage.frameRate(), expected) << given;
    }
}

// Each setter on the setup object must reach the engine's own member, and the host hook where one
// is set. The hooks list records name and value in call order, so a missing or doubled call shows.
TEST(Settings, MembersForwardToTheEngineAndItsHooks)
{
    EngineHarness h;
    std::vector<std::string> hooks;
    h.engine->hideBarFunc = [&](bool v) { hooks.push_back(std::string("hideBar ") + (v ? "1" : "0")); };
    h.engine->setMobilePortraitFunc = [&](bool v) { hooks.push_back(std::string("portrait ") + (v ? "1" : "0")); };
    h.engine->setVsyncEnableFunc = [&](bool v) { hooks.push_back(std::string("vsync ") + (v ? "1" : "0")); };
    torvane::Setup& setup = h.engine->setup;
    setup.setHideBar(true);
    setup.setMobilePortrait(true);
    setup.setEnableVSync(true);
    setup.setBackgroundColor(0x123456);
    setup.setForceFullScreen(true);
    EXPECT_TRUE(setup.hideBar());
    EXPECT_TRUE(h.engine->isMobilePortrait);
    EXPECT_TRUE(h.engine->vsyncEnable);
    EXPECT_EQ(h.surface->color, 0x123456u);
    EXPECT_TRUE(h.engine->forceFullScreen);
    EXPECT_EQ(hooks, (std::vector<std::string>{"hideBar 1", "portrait 1", "vsync 1"}));

    h.engine->Clean();
    EXPECT_FALSE(setup.hideBar());
    // Clean turns vsync off through the same hook, which leaves "vsync 0" as the last entry.
    EXPECT_EQ(hooks.back(), "vsync 0");
    EXPECT_TRUE(setup.mobilePortrait());  // not reset
}

}  // namespace
}  // namespace torvane::testing
