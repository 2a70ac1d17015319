#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/MyJoystick.hpp"
#include "overlay/MyRect.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "platform/js/Heap.hpp"
#include "scene/support/SceneRig.hpp"
#include "shell/DeviceSurface.hpp"
#include "shell/InputRouter.hpp"

namespace torvane {
namespace {

using testing::SceneRig;

// A square 400 x 400 stage letterboxed to the 16:9 band from y = 88, 225 pixels high, as the
// shell lays it out; the four overlay layers cover the same band. A red cube sits in the middle
// of the view, at stage pixel (200, 200), about 55 pixels across.
class InputRouterTest : public ::testing::Test {
protected:
    static constexpr float kCubeX = 200, kCubeY = 200;

    void SetUp() override
    {
        rig.view->setRect({0, 88, 400, 225});
        router.setView(&rig.view->view());
        router.onBack = [this] { ++backs; };
        cube = rig.cube(0xFF0000, 0, 100, 0);
        heap.evaluate(
            "function Counter() { this.calls = 0; }"
            "Counter.prototype.event = function () { this.calls++; };"
            "onClick = new Counter(); onDown = new Counter();");
        heap.defineGlobal("cube", cube->wrapper(heap));
        heap.evaluate("cube.AddEventListener('Click', onClick); cube.AddEventListener('Mouse Down', onDown);");
    }
    double calls(const std::string& counter) { return heap.evaluate(counter + ".calls").toNumber(); }

    // A press and a release at one point, by mouse or by finger, each followed by a frame so the
    // overlay layers process their touches.
    void tap(float x, float y, bool finger)
    {
        if (finger) {
            router.handle(app::TouchEvent{app::TouchPhase::Down, 7, x, y});
        } else {
            router.handle(app::PointerButtonEvent{app::PointerButton::Primary, true, x, y});
        }
        rig.frame();
        pressedJoystick = MyJoystick::isJoystickDown;
        if (finger) {
            router.handle(app::TouchEvent{app::TouchPhase::Up, 7, x, y});
        } else {
            router.handle(app::PointerButtonEvent{app::PointerButton::Primary, false, x, y});
        }
        rig.frame();
    }

    InputRouter router{[] { return TorvaneEngine::GetEngine(); }};
    OverlayLayer* frontLayer1 = nullptr;
    OverlayLayer* frontLayer2 = nullptr;
    OverlayLayer* frontLayer3 = nullptr;
    SceneRig rig{400, 400, [this](SceneRig& r, EngineServices& s) {
                     OverlaySets sets = OverlayBuilder::InitOverlay(r.stage.clock(), r.device.get(), {0, 88, 400, 225});
                     frontLayer1 = sets.frontLayer1;
                     frontLayer2 = sets.frontLayer2;
                     frontLayer3 = sets.frontLayer3;
                     router.setOverlay({sets.frontLayer3, sets.frontLayer2, sets.frontLayer1}, {sets.backLayer1});
                     OverlayBuilder::install(sets, s);
                     s.renderSurface = std::make_unique<DeviceSurface>(*r.device);
                 }};
    js::Heap heap;
    std::shared_ptr<MyCube> cube;
    bool pressedJoystick = false;
    int backs = 0;
};

TEST_F(InputRouterTest, TapOnTheCubeRaisesClickOnItAndATapBesideItOrOnTheBarDoesNot)
{
    for (const bool finger : {false, true}) {
        const double before = calls("onClick");
        tap(kCubeX, kCubeY, finger);
        EXPECT_EQ(calls("onClick"), before + 1) << "finger " << finger;
        tap(kCubeX + 60, kCubeY, finger);  // beside the cube, still inside the view
        tap(kCubeX, 40, finger);           // the letterbox bar above the view
        EXPECT_EQ(calls("onClick"), before + 1) << "finger " << finger;
    }
    EXPECT_TRUE(rig.errors.empty());
}

TEST_F(InputRouterTest, PressOnAJoystickOverTheCubeMovesTheJoystickAndAlsoReachesTheCube)
{
    // The joystick's disc, 100 design units round its centre, covers the cube on screen; the
    // layers do not shield the 3D view.
    auto joystick = std::make_shared<MyJoystick>(rig.engine.get());
    joystick->setX(640);
    joystick->setY(360);
    rig.engine->Add2DObject(0, joystick, frontLayer2);
    double clicks = 0;
    for (const bool finger : {false, true}) {
        tap(kCubeX, kCubeY, finger);
        EXPECT_TRUE(pressedJoystick) << "finger " << finger;
        EXPECT_EQ(calls("onDown"), clicks + 1) << "finger " << finger;
        EXPECT_EQ(calls("onClick"), ++clicks) << "finger " << finger;
    }
}

TEST_F(InputRouterTest, APressOverJoysticksOnTwoLayersMovesBoth)
{
    auto control = std::make_shared<MyJoystick>(rig.engine.get());
    auto dialog = std::make_shared<MyJoystick>(rig.engine.get());
    for (auto& j : {control, dialog}) {
        j->setX(640);
        j->setY(360);
    }
    control->upKey("W");
    rig.engine->Add2DObject(1, control, frontLayer2);
    frontLayer3->AddComponnet(1, dialog);
    router.handle(app::PointerButtonEvent{app::PointerButton::Primary, true, kCubeX, kCubeY});
    router.handle(app::PointerMotionEvent{kCubeX, kCubeY - 25, 0, -25});
    rig.frame();
    EXPECT_TRUE(rig.engine->key("Up"));
    EXPECT_TRUE(rig.engine->key("W"));
    EXPECT_EQ(calls("onDown"), 1);
    router.handle(app::PointerButtonEvent{app::PointerButton::Primary, false, kCubeX, kCubeY - 25});
    rig.frame();
    EXPECT_FALSE(rig.engine->key("Up"));
    EXPECT_FALSE(rig.engine->key("W"));
}

// A full-screen heads-up display of a transparent rectangle, an invisible one and a label takes
// no tap away from the scene behind it.
TEST_F(InputRouterTest, AFullScreenHudOnEveryLayerLeavesTapsToTheCube)
{
    for (OverlayLayer* layer : {frontLayer1, frontLayer2, frontLayer3}) {
        auto hud = std::make_shared<MyRect>(rig.engine.get());
        hud->setRectWidth(1280);
        hud->setRectHeight(720);
        hud->setAlpha(layer == frontLayer1 ? 0.0 : 0.2);
        if (layer == frontLayer3)
            layer->AddComponnet(5, hud);
        else
            rig.engine->Add2DObject(5, hud, layer);
    }
    rig.frame();
    tap(kCubeX, kCubeY, true);
    tap(kCubeX, kCubeY, false);
    EXPECT_EQ(calls("onClick"), 2);
}

TEST_F(InputRouterTest, HoverOntoAControlOverTheCubeKeepsTheCubeUnderThePointer)
{
    heap.evaluate(
        "onOver = new Counter(); onOut = new Counter();"
        "cube.AddEventListener('Mouse Over', onOver); cube.AddEventListener('Mouse Out', onOut);");
    // The joystick's disc, 62 pixels across round x = 240, covers the right part of the cube.
    auto joystick = std::make_shared<MyJoystick>(rig.engine.get());
    joystick->setX(768);
    joystick->setY(360);
    rig.engine->Add2DObject(0, joystick, frontLayer2);

    router.handle(app::PointerMotionEvent{185, kCubeY, 0, 0});
    EXPECT_EQ(calls("onOver"), 1);
    router.handle(app::PointerMotionEvent{220, kCubeY, 0, 0});  // still over the cube, under the control
    EXPECT_EQ(calls("onOut"), 0);
    router.handle(app::PointerMotionEvent{kCubeX + 60, kCubeY, 0, 0});  // beside the cube
    EXPECT_EQ(calls("onOut"), 1);
    router.handle(app::PointerMotionEvent{185, kCubeY, 0, 0});
    EXPECT_EQ(calls("onOver"), 2);
}

TEST_F(InputRouterTest, KeysSetTheEngineKeyMapAndKeyByName)
{
    struct Case {
        int code;
        const char* name;
    };
    for (const Case& c : {Case{38, "Up"}, {81, "Q"}, {32, "Space"}}) {
        router.handle(app::KeyEvent{c.code, true});
        EXPECT_TRUE(rig.engine->keys.at(c.code)) << c.name;
        EXPECT_TRUE(rig.engine->key(c.name)) << c.name;
        router.handle(app::KeyEvent{c.code, true, true});  // auto-repeat keeps it down
        EXPECT_TRUE(rig.engine->key(c.name)) << c.name;
        router.handle(app::KeyEvent{c.code, false});
        EXPECT_FALSE(rig.engine->keys.at(c.code)) << c.name;
        EXPECT_FALSE(rig.engine->key(c.name)) << c.name;
    }
    router.handle(app::KeyEvent{38, true});
    heap.defineGlobal("engine", rig.engine->wrapper(heap));
    EXPECT_TRUE(heap.evaluate("engine.key('Up')").toBoolean());
    EXPECT_FALSE(heap.evaluate("engine.key('up')").toBoolean());  // names are case-sensitive
}

TEST_F(InputRouterTest, ButtonsFirstFingerTiltAndBackReachTheirOwners)
{
    TorvaneEngine& e = *rig.engine;
    router.handle(app::PointerButtonEvent{app::PointerButton::Secondary, true, 10, 10});
    EXPECT_TRUE(e.rightMouseDown);
    EXPECT_FALSE(e.mouseDown);
    router.handle(app::PointerButtonEvent{app::PointerButton::Secondary, false, 10, 10});
    EXPECT_FALSE(e.rightMouseDown);

    // The first finger down stands for the primary button until it lifts.
    router.handle(app::TouchEvent{app::TouchPhase::Down, 5, 10, 10});
    router.handle(app::TouchEvent{app::TouchPhase::Down, 6, 20, 20});
    EXPECT_TRUE(e.mouseDown);
    router.handle(app::TouchEvent{app::TouchPhase::Up, 6, 20, 20});
    EXPECT_TRUE(e.mouseDown);
    router.handle(app::TouchEvent{app::TouchPhase::Cancel, 5, 10, 10});
    EXPECT_FALSE(e.mouseDown);

    router.handle(app::AccelerometerEvent{1.5f, -2, 9.5f});
    EXPECT_DOUBLE_EQ(e.accelerometer.x(), -1.5);
    EXPECT_DOUBLE_EQ(e.accelerometer.y(), -2);
    EXPECT_DOUBLE_EQ(e.accelerometer.z(), 9.5);

    router.handle(app::BackEvent{});
    EXPECT_EQ(backs, 1);
}

TEST_F(InputRouterTest, CancelledTouchOnTheCubeRaisesNoClick)
{
    router.handle(app::TouchEvent{app::TouchPhase::Down, 3, kCubeX, kCubeY});
    router.handle(app::TouchEvent{app::TouchPhase::Cancel, 3, kCubeX, kCubeY});
    EXPECT_EQ(calls("onDown"), 1);
    EXPECT_EQ(calls("onClick"), 0);
}

}  // namespace
}  // namespace torvane

namespace torvane {
namespace {

// Notes each event a channel hears as "<phase> x,y".
struct ChannelLog {
    explicit ChannelLog(PointerEvents& channel)
    {
        const char* names[] = {"down", "up", "move", "leave"};
        for (PointerPhase phase : {PointerPhase::Down, PointerPhase::Up, PointerPhase::Move, PointerPhase::Leave}) {
            channel.on(phase, [this, name = names[static_cast<int>(phase)]](PointerInput& e) {
                heard.push_back(std::string(name) + " " + std::to_string(int(e.stage.x)) + "," +
                                std::to_string(int(e.stage.y)));
            });
        }
    }
    std::vector<std::string> heard;
};

TEST_F(InputRouterTest, StageAndViewChannelsHearEveryPressOfThePointerTheViewFollows)
{
    auto stagePointer = std::make_shared<PointerEvents>();
    auto viewPointer = std::make_shared<PointerEvents>();
    router.setPointerChannels(stagePointer, viewPointer);
    ChannelLog onStage(*stagePointer), onView(*viewPointer);

    // A drag that starts on the cube: the view owns it.
    router.handle(app::PointerButtonEvent{app::PointerButton::Primary, true, kCubeX, kCubeY});
    router.handle(app::PointerMotionEvent{kCubeX + 10, kCubeY, 10, 0});
    router.handle(app::PointerButtonEvent{app::PointerButton::Primary, false, kCubeX + 10, kCubeY});
    // A joystick over the cube takes nothing away: the view hears the next press as well.
    auto joystick = std::make_shared<MyJoystick>(rig.engine.get());
    joystick->setX(640);
    joystick->setY(360);
    rig.engine->Add2DObject(0, joystick, frontLayer2);
    rig.frame();
    router.handle(app::TouchEvent{app::TouchPhase::Down, 3, kCubeX, kCubeY});
    router.handle(app::TouchEvent{app::TouchPhase::Up, 3, kCubeX, kCubeY});

    EXPECT_EQ(onStage.heard,
              (std::vector<std::string>{"down 200,200", "move 210,200", "up 210,200", "down 200,200", "up 200,200"}));
    EXPECT_EQ(onView.heard,
              (std::vector<std::string>{"down 200,200", "move 210,200", "up 210,200", "down 200,200", "up 200,200"}));
}

}  // namespace
}  // namespace torvane
