/*
 * Native controls are wrapped as script globals in one heap, script text is evaluated against
 * them, and the outcome is checked from both sides: through the C++ getters and through further
 * script expressions. The second test also sends pointer input through the harness, so that a
 * script object's handler runs in a playing engine.
 */
#include <memory>

#include <gtest/gtest.h>

#include "overlay/MyJoystick.hpp"
#include "overlay/MyMessage.hpp"
#include "overlay/MyRoundButton.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "overlay/support/Probe.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

// What generated code does with the controls, through their class tables.
TEST(ScriptSurfaceTest, ScriptsSetKeysAndReadTheControlsState)
{
    OverlayHarness h;
    js::Heap heap;
    auto joystick = std::make_shared<MyJoystick>(h.engine.get());
    auto button = std::make_shared<MyRoundButton>(h.engine.get());
    auto message = std::make_shared<MyMessage>(h.stage, h.engine.get());
    heap.defineGlobal("joy", joystick->wrapper(heap));
    heap.defineGlobal("btn", button->wrapper(heap));
    heap.defineGlobal("msg", message->wrapper(heap));

    // leftKey is called, whereas key is assigned. Key names become codes: 'A' gives 65 and 'Space'
    // gives 32. 'red' is no number, so the message keeps 0xFFFFFF.
    heap.evaluate("joy.leftKey('A'); btn.key = 'Space'; joy.rotation = 90; msg.text = 'hi'; msg.color = 'red';");
    EXPECT_EQ(joystick->leftCode(), 65);
    EXPECT_EQ(button->keyCode(), 32);
    EXPECT_NEAR(joystick->rotation(), 90, 1e-9);
    EXPECT_EQ(message->text(), "hi");
    EXPECT_DOUBLE_EQ(message->color(), 0xFFFFFF);

    EXPECT_TRUE(heap.evaluate("btn.key === undefined && btn.Pressed === false && joy.None === true").toBoolean());
    EXPECT_TRUE(heap.evaluate("'Play' in joy && 'redraw' in msg && 'realX' in btn").toBoolean());
    EXPECT_EQ(heap.evaluate("msg.text").toString(), "hi");
}

TEST(ScriptSurfaceTest, ScriptEventObjectRunsOnItsTouchPhase)
{
    OverlayHarness h;
    h.engine->Play();
    js::Heap heap;
    auto sprite = std::make_shared<Probe>(nullptr, "", h.engine.get());
    h.engine->Add2DObject(1, sprite, h.frontLayer1);
    heap.defineGlobal("box", sprite->wrapper(heap));
    heap.evaluate(
        "var clicks = 0; var handler = {event: function() { clicks++; }};"
        "box.AddEventListener('Click', handler); box.AddEventListener('Touch End', handler);");
    // Two registrations of one handler object leave one listener, so the press and release below
    // raise clicks to 1, not 2.
    EXPECT_EQ(sprite->listenerCount(), 1u);
    h.down(50, 50);
    h.up(60, 60);
    h.frame();
    EXPECT_EQ(heap.evaluate("clicks").toNumber(), 1);
}

}  // namespace
}  // namespace torvane::testing
