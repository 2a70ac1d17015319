/*
 * Drives a Stage without a visible window by pushing SDL events into the queue and watching what
 * its listeners and its attached EventLoop do. Loop tests run on a ManualClock that the test moves
 * itself, so seconds of loop time pass without waiting. Events reach the listeners when the stage
 * is pumped, either directly with pumpEvents(0) or by the running loop. A short test of log level
 * names is here too.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/app/Log.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/app/Stage.hpp"

using namespace torvane::app;

namespace {

TEST(Stage, HeadlessStageHasItsSizeRateAndColour)
{
    StageOptions options;
    options.width = 320;
    options.height = 200;
    // 120 is asked for and 60 is read back, so the rate is capped. The colour loses its top byte
    // in the same way: 0xFF336699 becomes 0x336699.
    options.frameRate = 120;
    options.backgroundColor = 0xFF336699;
    auto stage = Stage::create(options);
    EXPECT_TRUE(stage->headless());
    EXPECT_EQ(stage->width(), 320);
    EXPECT_EQ(stage->height(), 200);
    EXPECT_EQ(stage->frameRate(), 60);
    EXPECT_EQ(stage->backgroundColor(), 0x336699u);
}

TEST(Stage, ResizingReportsTheNewSize)
{
    auto stage = Stage::create({});
    std::vector<ResizeEvent> seen;
    // The listener has to be in place before the size changes. The number of events is left open
    // and just the first one is checked, after making sure there is one.
    stage->input().on<ResizeEvent>([&](const ResizeEvent& e) { seen.push_back(e); });
    stage->setSize(640, 360);
    stage->pumpEvents(0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().width, 640);
    EXPECT_EQ(seen.front().height, 360);
    EXPECT_EQ(stage->width(), 640);
}

TEST(Stage, ClosingTheWindowQuitsTheAttachedLoop)
{
    auto stage = Stage::create({});
    ManualClock clock;
    EventLoop loop(clock);
    stage->attach(loop);
    // The loop is already attached here, so a new rate has to be passed on to it and not just kept
    // in the stage.
    stage->setFrameRate(30);
    EXPECT_EQ(loop.frameRate(), 30);
    int frames = 0;
    loop.addFrameListener([&] {
        // The quit event is pushed during the second frame and must stop the loop before a third.
        // Moving the clock by 1000 / 30, about 33.3 ms, makes the next frame due.
        if (++frames == 2) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        clock.advance(1000.0 / 30);
    });
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(frames, 2);
}

// A hidden or minimized window shows no frames while its loop's timers go on; frames come back
// with the window. The pump waits on SDL as the player's does, the clock being the manual one.
TEST(Stage, AHiddenWindowShowsNoFramesUntilItIsShownAgain)
{
    auto stage = Stage::create({});
    ManualClock clock;
    EventLoop loop(clock);
    stage->attach(loop);
    // SDL is polled without waiting and the clock then jumps by the wait the loop asked for, so
    // the twelve seconds of this test take almost no real time.
    loop.setEventPump([&](double waitMs) {
        stage->pumpEvents(0);
        clock.advance(waitMs);
    });
    const auto windowEvent = [&](SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = id;
        event.window.windowID = SDL_GetWindowID(stage->window());
        SDL_PushEvent(&event);
    };
    int frames = 0, ticks = 0;
    std::vector<double> frameTimes;
    // The timer sets the timeline: minimized at 1000 ms, restored at 11000 ms, quit with code 3 at
    // 12000 ms. The timer has to keep firing while the window is hidden, or the window would never
    // be restored. Two visible seconds at 60 frames give about 120.
    loop.setTimer(1000, Repeating::Yes, [&] {
        ++ticks;
        if (ticks == 1) windowEvent(SDL_WINDOWEVENT_MINIMIZED);
        if (ticks == 11) windowEvent(SDL_WINDOWEVENT_RESTORED);
        if (ticks == 12) loop.quit(3);
    });
    loop.addFrameListener([&] {
        ++frames;
        frameTimes.push_back(clock.nowMs());
    });
    EXPECT_EQ(loop.run(), 3);
    EXPECT_EQ(ticks, 12);
    EXPECT_FALSE(stage->hidden());
    // About 60 frames in the first second and in the last, none in the ten hidden seconds.
    EXPECT_GE(frames, 110);
    EXPECT_LE(frames, 125);
    // The range starts 100 ms after the minimize event, which leaves time for the event to be
    // pumped before frames must stop.
    const auto inHidden =
        std::count_if(frameTimes.begin(), frameTimes.end(), [](double t) { return t > 1100 && t < 11000; });
    EXPECT_EQ(inHidden, 0);
    EXPECT_GT(frameTimes.back(), 11000);
}

TEST(Stage, EventsPushedThroughSdlReachTheListenersOnce)
{
    auto stage = Stage::create({});
    int keys = 0, clicks = 0;
    // The comparison adds 1 for key code 65 and 0 for others. SDLK_a is 97, so the stage has to
    // translate SDL's key symbols into its own codes.
    stage->input().on<KeyEvent>([&](const KeyEvent& k) { keys += k.keyCode == 65; });
    stage->input().on<PointerButtonEvent>([&](const PointerButtonEvent&) { ++clicks; });
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&key);
    // SDL marks the mouse events it makes up from touches with this id. The stage must drop them,
    // or one touch could be heard twice.
    SDL_Event fromTouch{};
    fromTouch.type = SDL_MOUSEBUTTONDOWN;
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    fromTouch.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&fromTouch);
    stage->pumpEvents(0);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(clicks, 0);
}

TEST(Stage, TextInputIsOffUntilAskedAndTypedTextReachesTheListeners)
{
    auto stage = Stage::create({});
    // SDL2 can switch text input on by itself when video starts, so SDL's own state is checked as
    // well as the stage's flag.
    EXPECT_FALSE(stage->textInput());
    EXPECT_FALSE(SDL_IsTextInputActive()) << "keys alone drive the game at start";
    stage->setTextInput(true);
    EXPECT_TRUE(SDL_IsTextInputActive());
    std::string typed;
    stage->input().on<TextEvent>([&](const TextEvent& t) { typed += t.text; });
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text is a two-byte UTF-8 letter and then "b". The literal is split because "b" is a hex
    // digit and would otherwise be read as part of the escape before it.
    std::strcpy(text.text.text,
                "\xC3\xBC"
                "b");
    SDL_PushEvent(&text);
    stage->pumpEvents(0);
    EXPECT_EQ(typed,
              "\xC3\xBC"
              "b");
    stage->setTextInput(false);
    EXPECT_FALSE(stage->textInput());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST(Log, LevelNamesParseAndUnknownOnesAreRefused)
{
    EXPECT_EQ(Log::parseLevel("debug"), spdlog::level::debug);
    EXPECT_EQ(Log::parseLevel("warn"), spdlog::level::warn);
    EXPECT_EQ(Log::parseLevel("off"), spdlog::level::off);
    // An unknown name gives an empty result, not a default level, so the caller can tell a typing
    // error from a real level.
    EXPECT_FALSE(Log::parseLevel("loud").has_value());
}

}  // namespace

namespace {

TEST(Stage, ALoopThatOutlivesItsStageStopsReadingEvents)
{
    ManualClock clock;
    EventLoop loop(clock);
    {
        auto stage = Stage::create({});
        // The stage is destroyed at the end of this block while the loop is still attached to it.
        // The run below must then go on without calling into the stage, and it ends through the
        // third frame's quit.
        stage->attach(loop);
    }
    int frames = 0;
    loop.addFrameListener([&] {
        clock.advance(20);
        if (++frames == 3) loop.quit(0);
    });
    EXPECT_EQ(loop.run(), 0);
}

}  // namespace
