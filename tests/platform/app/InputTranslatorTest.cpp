/*
 * Checks how InputTranslator turns SDL events into the program's own input events. Each test fills
 * in an SDL_Event by hand, passes it to translate and looks at the optional result, where an empty
 * one means the event is dropped. The result is a variant, so std::get also checks the kind of
 * event and throws on a wrong one. Stage size, pixel scale, accelerometer id and device profile
 * are state of the translator that shapes later results.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/app/InputTranslator.hpp"

using namespace torvane::app;

namespace {

// The profile comes before the translator, which is built from it. The 800 x 600 stage is what
// finger positions are scaled by.
struct TranslatorFixture : ::testing::Test {
    DeviceProfile profile;
    InputTranslator translator{profile};
    TranslatorFixture() { translator.setStageSize(800, 600); }

    // SDL gives finger positions as fractions of the window from 0 to 1, unlike mouse positions,
    // which come in window units.
    static SDL_Event finger(Uint32 type, SDL_TouchID touch, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.pressure = 1;
        return e;
    }
    static SDL_Event button(Uint32 type, Uint32 which, Uint8 button, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
};

// SDL can report a touch a second time as a mouse event, and a mouse press as a touch, marking the
// copies with special ids. If they were let through, one press would act twice.
TEST_F(TranslatorFixture, SyntheticMouseAndTouchCopiesAreDropped)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.which = SDL_TOUCH_MOUSEID;
    const SDL_Event copies[] = {
        button(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 10, 10),
        button(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 10, 10),
        motion,
        wheel,
        finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f),
        finger(SDL_FINGERMOTION, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f),
        finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f),
    };
    for (const SDL_Event& e : copies) EXPECT_FALSE(translator.translate(e).has_value()) << e.type;

    // The real ones next to them are kept.
    EXPECT_TRUE(translator.translate(button(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 10, 10)).has_value());
    EXPECT_TRUE(translator.translate(finger(SDL_FINGERDOWN, 1, 0, 0.5f, 0.5f)).has_value());
}

TEST_F(TranslatorFixture, TwoFingersKeepTheirIdsAndLandInStagePixels)
{
    // Fractions are multiplied by the stage size: 0.25 of 800 is 200, and 0.5 of 600 is 300. The
    // finger id, not the order of events, tells which finger moved.
    const auto a = translator.translate(finger(SDL_FINGERDOWN, 1, 7, 0.25f, 0.5f));
    const auto b = translator.translate(finger(SDL_FINGERMOTION, 1, 9, 1.0f, 0.0f));
    const auto c = translator.translate(finger(SDL_FINGERUP, 1, 7, 0.5f, 1.0f));
    ASSERT_TRUE(a && b && c);
    const auto& ta = std::get<TouchEvent>(*a);
    const auto& tb = std::get<TouchEvent>(*b);
    const auto& tc = std::get<TouchEvent>(*c);
    EXPECT_EQ(ta.phase, TouchPhase::Down);
    EXPECT_EQ(ta.fingerId, 7);
    EXPECT_FLOAT_EQ(ta.x, 200);
    EXPECT_FLOAT_EQ(ta.y, 300);
    EXPECT_EQ(tb.phase, TouchPhase::Move);
    EXPECT_EQ(tb.fingerId, 9);
    EXPECT_FLOAT_EQ(tb.x, 800);
    EXPECT_EQ(tc.phase, TouchPhase::Up);
    EXPECT_FLOAT_EQ(tc.y, 600);
}

TEST_F(TranslatorFixture, MouseButtonsAndPositionsFollowThePixelScale)
{
    // With a scale of 2 the window position 10, 20 becomes 20, 40 in stage pixels. The side button
    // at the end has no counterpart and gives no event.
    translator.setPixelScale(2, 2);
    const auto right = translator.translate(button(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_RIGHT, 10, 20));
    ASSERT_TRUE(right);
    const auto& r = std::get<PointerButtonEvent>(*right);
    EXPECT_EQ(r.button, PointerButton::Secondary);
    EXPECT_TRUE(r.down);
    EXPECT_FLOAT_EQ(r.x, 20);
    EXPECT_FLOAT_EQ(r.y, 40);
    const auto up = translator.translate(button(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 1, 1));
    ASSERT_TRUE(up);
    EXPECT_EQ(std::get<PointerButtonEvent>(*up).button, PointerButton::Primary);
    EXPECT_FALSE(std::get<PointerButtonEvent>(*up).down);
    EXPECT_FALSE(translator.translate(button(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_X1, 1, 1)).has_value());
}

TEST_F(TranslatorFixture, KeysCarryTheirCodeAndRepeat)
{
    const auto down = translator.translate(key(SDL_KEYDOWN, SDLK_UP, 1));
    ASSERT_TRUE(down);
    EXPECT_EQ(std::get<KeyEvent>(*down).keyCode, 38);
    EXPECT_TRUE(std::get<KeyEvent>(*down).repeat);
    const auto up = translator.translate(key(SDL_KEYUP, SDLK_q));
    ASSERT_TRUE(up);
    EXPECT_FALSE(std::get<KeyEvent>(*up).down);
    // F13 has no key code, so the event is dropped rather than sent with a code of 0.
    EXPECT_FALSE(translator.translate(key(SDL_KEYDOWN, SDLK_F13)).has_value());
}

TEST_F(TranslatorFixture, BackKeyIsBackAndEscapeOnlyWhenTheShellAsks)
{
    const auto back = translator.translate(key(SDL_KEYDOWN, SDLK_AC_BACK));
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::holds_alternative<BackEvent>(*back));
    // Only the press counts; if the release gave an event too, one tap of the key would go back
    // twice.
    EXPECT_FALSE(translator.translate(key(SDL_KEYUP, SDLK_AC_BACK)).has_value());

    const auto escape = translator.translate(key(SDL_KEYDOWN, SDLK_ESCAPE));
    ASSERT_TRUE(escape);
    EXPECT_EQ(std::get<KeyEvent>(*escape).keyCode, 27);

    // Changed after the translator was built and still effective, so the translator must look at
    // the live profile and not at a copy of it.
    profile.escapeIsBack = true;
    const auto escapeAsBack = translator.translate(key(SDL_KEYDOWN, SDLK_ESCAPE));
    ASSERT_TRUE(escapeAsBack);
    EXPECT_TRUE(std::holds_alternative<BackEvent>(*escapeAsBack));
}

// SDL sends updates of all open sensors through one event type, so the sensor id decides. Before
// an id is set nothing passes, afterwards only updates with that id.
TEST_F(TranslatorFixture, OnlyTheAccelerometerSensorGivesSamples)
{
    SDL_Event e{};
    e.type = SDL_SENSORUPDATE;
    e.sensor.which = 4;
    e.sensor.data[0] = 1.5f;
    e.sensor.data[1] = -2;
    e.sensor.data[2] = 9.8f;
    EXPECT_FALSE(translator.translate(e).has_value());  // no accelerometer known
    translator.setAccelerometerSensor(3);
    EXPECT_FALSE(translator.translate(e).has_value());  // another sensor
    translator.setAccelerometerSensor(4);
    const auto sample = translator.translate(e);
    ASSERT_TRUE(sample);
    const auto& a = std::get<AccelerometerEvent>(*sample);
    EXPECT_FLOAT_EQ(a.x, 1.5f);
    EXPECT_FLOAT_EQ(a.y, -2);
    EXPECT_FLOAT_EQ(a.z, 9.8f);
}

TEST_F(TranslatorFixture, TypedTextKeepsItsUtf8AndEmptyTextIsDropped)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The text field is a fixed array inside the event, so the sample must fit in it with its
    // terminator. The bytes have to come out unchanged.
    std::strcpy(e.text.text, "\xC3\xA9t\xC3\xA9");
    const auto typed = translator.translate(e);
    ASSERT_TRUE(typed && std::holds_alternative<TextEvent>(*typed));
    EXPECT_EQ(std::get<TextEvent>(*typed).text, "\xC3\xA9t\xC3\xA9");
    // A terminator in the first place makes the text empty, and an event without text would tell
    // listeners nothing.
    e.text.text[0] = '\0';
    EXPECT_FALSE(translator.translate(e));
}

}  // namespace
