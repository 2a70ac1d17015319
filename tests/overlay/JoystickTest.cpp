/*
 * Checks how the on-screen joystick and round button turn touches into flags, engine keys and a
 * speed. A touch is sent to the harness, a frame delivers it, and the control then updates its own
 * fields and the engine's key table, which are compared with each other. The game must be playing,
 * since a paused layer passes no touches to its controls.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/MyKeyboard.hpp"
#include "overlay/MyJoystick.hpp"
#include "overlay/MyRoundButton.hpp"
#include "overlay/support/OverlayHarness.hpp"

namespace torvane::testing {
namespace {

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this the layer would ignore the touches in the tests below.
        h.engine->Play();
        joystick = std::make_shared<MyJoystick>(h.engine.get());
        joystick->setX(300);
        joystick->setY(300);
        h.engine->Add2DObject(1, joystick, h.frontLayer1);
    }
    bool key(const char* name) const { return h.engine->key(name); }

    OverlayHarness h;
    std::shared_ptr<MyJoystick> joystick;
};

TEST_F(JoystickTest, OffsetsGiveKnobFlagsKeysAndSpeed)
{
    struct Case {
        int dx, dy;
        int knobX, knobY;
        bool left, right, up, down;
        double speed;
    };
    // The knob reaches at most 100 from the centre, and its position is cut to whole numbers:
    // (200, 10) shrinks to (99.88, 4.99) and gives (99, 4). Speed is distance / 100, cut to two
    // decimals and held at 1: (40, 40) is 56.57 away and gives 0.56. An axis offset of 40 sets no
    // direction, while 60 does.
    const Case cases[] = {
        {30, 0, 30, 0, false, false, false, false, 0.3},      {60, 0, 60, 0, false, true, false, false, 0.6},
        {40, 40, 40, 40, false, false, false, false, 0.56},   {36, 36, 36, 36, false, false, false, false, 0.5},
        {-60, -60, -60, -60, true, false, true, false, 0.84}, {150, 0, 100, 0, false, true, false, false, 1},
        {200, 10, 99, 4, false, true, false, false, 1},       {71, 71, 70, 70, false, true, false, true, 1},
    };
    for (const Case& c : cases) {
        h.down(300, 300);
        h.move(300.f + c.dx, 300.f + c.dy);
        h.frame();
        EXPECT_EQ(joystick->knobX(), c.knobX) << c.dx << "," << c.dy;
        EXPECT_EQ(joystick->knobY(), c.knobY) << c.dx << "," << c.dy;
        EXPECT_EQ(joystick->Left, c.left) << c.dx << "," << c.dy;
        EXPECT_EQ(joystick->Right, c.right) << c.dx << "," << c.dy;
        EXPECT_EQ(joystick->Up, c.up) << c.dx << "," << c.dy;
        EXPECT_EQ(joystick->Down, c.down) << c.dx << "," << c.dy;
        EXPECT_EQ(key("Left"), c.left);
        EXPECT_EQ(key("Right"), c.right);
        EXPECT_EQ(key("Up"), c.up);
        EXPECT_EQ(key("Down"), c.down);
        EXPECT_DOUBLE_EQ(joystick->speed_factor, c.speed) << c.dx << "," << c.dy;
        // Clear as soon as the knob is held off centre, even where the offset is too small for a
        // direction.
        EXPECT_FALSE(joystick->None);
        EXPECT_TRUE(MyJoystick::isJoystickDown);
        // Taken from the raw offset, not the shortened knob: for (200, 10) it is 0.04996, while
        // (99, 4) would give 0.0404.
        EXPECT_NEAR(joystick->angle, std::atan2(c.dy, c.dx), 1e-12);
        // The release puts the knob back, so the next case does not start from this one's state.
        h.up(300.f + c.dx, 300.f + c.dy);
        h.frame();
    }
}

TEST_F(JoystickTest, TouchEndReturnsTheKnobAndClearsEverything)
{
    // The offset (-70, 80) holds two keys at once, so the release has both to clear.
    h.down(300, 300);
    h.move(230, 380);
    h.frame();
    EXPECT_TRUE(key("Left"));
    EXPECT_TRUE(key("Down"));
    h.up(900, 900);  // wherever it ends
    h.frame();
    EXPECT_EQ(joystick->knobX(), 0);
    EXPECT_EQ(joystick->knobY(), 0);
    EXPECT_FALSE(joystick->Left || joystick->Right || joystick->Up || joystick->Down);
    EXPECT_TRUE(joystick->None);
    EXPECT_FALSE(MyJoystick::isJoystickDown);
    EXPECT_FALSE(key("Left"));
    EXPECT_FALSE(key("Down"));
}

TEST_F(JoystickTest, UnknownKeyNameStillSetsTheFlagButWritesNoKey)
{
    joystick->upKey("NoSuchKey");
    joystick->downKey("S");
    // -1 marks a name with no key code. The direction flag does not depend on it; just the write
    // to the key table is left out.
    EXPECT_EQ(joystick->upCode(), -1);
    h.down(300, 300);
    h.move(300, 200);
    h.frame();
    EXPECT_TRUE(joystick->Up);
    EXPECT_FALSE(key("Up"));
    EXPECT_FALSE(h.engine->keys.contains(38));
    // The same touch goes from above the centre to below it, showing that the valid key still
    // works beside the unknown one.
    h.move(300, 400);
    h.frame();
    EXPECT_TRUE(key("S"));
}

TEST_F(JoystickTest, PausedLayerLeavesTheKeysAlone)
{
    h.engine->Pause();
    h.down(300, 300);
    h.move(400, 300);
    h.frame();
    // The offset is a full 100 to the right, so it is the pause and not a short move that keeps
    // the key up.
    EXPECT_FALSE(key("Right"));
    EXPECT_TRUE(joystick->None);
}

TEST_F(JoystickTest, RoundButtonHoldsItsKeyUntilTheTouchEndsEvenOffTheDisc)
{
    auto button = std::make_shared<MyRoundButton>(h.engine.get());
    button->setKey("Space");
    button->setX(1000);
    button->setY(500);
    h.engine->Add2DObject(2, button, h.frontLayer1);
    EXPECT_DOUBLE_EQ(button->disc()->alpha(), 0.5);
    h.down(1010, 490);
    h.frame();
    EXPECT_TRUE(button->Pressed);
    EXPECT_TRUE(key("Space"));
    EXPECT_DOUBLE_EQ(button->disc()->alpha(), 1.0);
    // The button follows the touch that began on it, not the area under the finger; letting go
    // here would drop the key while the player still presses.
    h.move(200, 100);  // off the disc
    h.frame();
    EXPECT_TRUE(key("Space"));
    h.up(200, 100);
    h.frame();
    EXPECT_FALSE(button->Pressed);
    EXPECT_FALSE(key("Space"));
    EXPECT_DOUBLE_EQ(button->disc()->alpha(), 0.5);
}

TEST_F(JoystickTest, RoundButtonWithAnUnknownKeyWritesNothing)
{
    auto button = std::make_shared<MyRoundButton>(h.engine.get());
    button->setKey("Spacebar");
    h.engine->Add2DObject(2, button, h.frontLayer1);
    button->setX(1000);
    button->setY(500);
    h.down(1000, 500);
    h.frame();
    EXPECT_TRUE(button->Pressed);
    // The table must be wholly empty: not even an entry for the missing code may be left in it.
    EXPECT_TRUE(h.engine->keys.empty());
}

TEST_F(JoystickTest, ControlsTakeNoScriptListeners)
{
    joystick->AddEventListener("Click", std::make_shared<CountingEvent>());
    EXPECT_EQ(joystick->listenerCount(), 0u);
}

}  // namespace
}  // namespace torvane::testing
