/*
 * Drives property tweens through the engine on a fake stage, where a test advances time by hand
 * with frame(milliseconds) and then reads the property back. Each tween goes in through
 * PlayAnimation with a target value, a curve name, a duration in seconds and a run count, and its
 * callback counts how often the end is reported. The last test leaves the engine out and checks
 * the curve functions alone. Since time moves only by the frames given, the expected positions can
 * be computed exactly.
 */
#include <gtest/gtest.h>

#include "engine/Transitions.hpp"
#include "engine/support/EngineHarness.hpp"

namespace torvane::testing {
namespace {

// Adds one object with x and y at 0 and puts the engine into play. The base leaves the engine
// stopped, and tweens stand still outside play, so without the Play call no test here would see
// movement.
struct TweenHarness : EngineHarness {
    TweenHarness()
    {
        box = object("box");
        fake(box).props = {{"x", 0.0}, {"y", 0.0}};
        engine->Play();
    }
    double x() { return fake(box).props["x"]; }
    GameObjectPtr box;
};

TEST(Tweens, LinearReachesItsEndOnTheClock)
{
    TweenHarness h;
    int told = 0;
    h.engine->PlayAnimation(h.box, "x", 10, "linear", 1, 1, [&] { ++told; });
    h.stage.frame(250);
    EXPECT_NEAR(h.x(), 2.5, 1e-9);
    h.stage.frame(500);
    EXPECT_NEAR(h.x(), 7.5, 1e-9);
    // The frames now add up to 1050 ms against a duration of 1000. The value must land on exactly
    // 10 instead of running past it, hence EXPECT_EQ and no tolerance.
    h.stage.frame(300);
    EXPECT_EQ(h.x(), 10);
    EXPECT_EQ(told, 1);
    h.stage.frame(500);
    EXPECT_EQ(told, 1);
}

TEST(Tweens, EasedTransitionLagsThenReachesTheSameEnd)
{
    TweenHarness h;
    h.engine->PlayAnimation(h.box, "x", 10, "easeIn", 1, 1, nullptr);
    h.stage.frame(500);
    // Halfway through, the curve gives 0.5 cubed = 0.125 of the distance, where linear would give
    // 0.5.
    EXPECT_NEAR(h.x(), 10 * 0.125, 1e-9);
    h.stage.frame(500);
    EXPECT_EQ(h.x(), 10);
}

TEST(Tweens, DoNotMoveOutsidePlay)
{
    TweenHarness h;
    h.engine->PlayAnimation(h.box, "x", 10, "linear", 1, 1, nullptr);
    h.engine->Pause();
    // Two seconds of paused time must not count: after Play, 500 ms gives 5, not the finished
    // value 10.
    h.stage.frame(2000);
    EXPECT_EQ(h.x(), 0);
    h.engine->Play();
    h.stage.frame(500);
    EXPECT_NEAR(h.x(), 5, 1e-9);
}

TEST(Tweens, SecondTweenOfAPropertyTakesOverAndOnlyItIsTold)
{
    TweenHarness h;
    int firstTold = 0;
    int secondTold = 0;
    h.engine->PlayAnimation(h.box, "x", 10, "linear", 1, 1, [&] { ++firstTold; });
    h.stage.frame(500);
    h.engine->PlayAnimation(h.box, "x", 0, "linear", 1, 1, [&] { ++secondTold; });
    h.stage.frame(500);
    // The second tween starts from where the first one had brought x, which is 5, so half of its
    // way to 0 is 2.5. A start from 10 would give 5 here.
    EXPECT_NEAR(h.x(), 2.5, 1e-9);
    h.stage.frame(500);
    EXPECT_EQ(h.x(), 0);
    EXPECT_EQ(firstTold, 0);
    EXPECT_EQ(secondTold, 1);
}

TEST(Tweens, TwoPropertiesOfOneObjectRunTogether)
{
    TweenHarness h;
    h.engine->PlayAnimation(h.box, "x", 10, "linear", 1, 1, nullptr);
    h.engine->PlayAnimation(h.box, "y", 20, "linear", 1, 1, nullptr);
    h.stage.frame(1000);
    EXPECT_EQ(h.fake(h.box).props["x"], 10);
    EXPECT_EQ(h.fake(h.box).props["y"], 20);
}

TEST(Tweens, GoBackReturnsToTheStartAndTellsOnceAfterwards)
{
    TweenHarness h;
    int told = 0;
    // The final true asks for the way back. It takes another full second, and the callback waits
    // for the end of both legs.
    h.engine->PlayAnimation(
        h.box, "x", 10, "linear", 1, 1, [&] { ++told; }, true);
    h.stage.frame(1000);
    EXPECT_EQ(h.x(), 10);
    EXPECT_EQ(told, 0);
    h.stage.frame(500);
    EXPECT_NEAR(h.x(), 5, 1e-9);
    h.stage.frame(500);
    EXPECT_EQ(h.x(), 0);
    EXPECT_EQ(told, 1);
}

TEST(Tweens, RepeatCountRunsAgainFromTheStartAndZeroRunsWithoutEnd)
{
    TweenHarness h;
    int told = 0;
    h.engine->PlayAnimation(h.box, "x", 10, "linear", 1, 2, [&] { ++told; });
    // 1250 ms is one full run plus 250 ms of the second, so x is back at 2.5. The callback comes
    // only after the last run, at 2000 ms.
    h.stage.frame(1250);
    EXPECT_NEAR(h.x(), 2.5, 1e-9);
    h.stage.frame(750);
    EXPECT_EQ(told, 1);

    h.engine->PlayAnimation(h.box, "y", 10, "linear", 1, 0, [&] { ++told; });
    // 100 whole runs and a half, taken in one frame. The tolerance is wider because the elapsed
    // time is large. told keeps its 1 from the first tween, as an endless one never completes.
    h.stage.frame(100000 + 500);
    EXPECT_NEAR(h.fake(h.box).props["y"], 5, 1e-6);
    EXPECT_EQ(told, 1);
}

TEST(Tweens, MissingPropertyOrTargetDoesNothing)
{
    TweenHarness h;
    int told = 0;
    // With a duration of 0, an accepted tween would be due on the first frame, so told staying 0
    // shows that both calls were dropped and not merely finished.
    h.engine->PlayAnimation(h.box, "z", 10, "linear", 0, 1, [&] { ++told; });
    h.engine->PlayAnimation(nullptr, "x", 10, "linear", 0, 1, [&] { ++told; });
    h.stage.frame(16);
    EXPECT_EQ(h.engine->tweenClock().size(), 0u);
    EXPECT_EQ(told, 0);
}

TEST(Tweens, CleanPurgesWithoutCompleting)
{
    TweenHarness h;
    int told = 0;
    h.engine->PlayAnimation(h.box, "x", 10, "linear", 1, 1, [&] { ++told; });
    h.stage.frame(500);
    h.engine->Clean();
    h.stage.frame(1000);
    // x stays where the purge left it, neither jumping to the end nor returning to the start.
    EXPECT_NEAR(h.x(), 5, 1e-9);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(h.engine->tweenClock().size(), 0u);
}

TEST(Tweens, TweenOnARemovedObjectRunsToItsEnd)
{
    TweenHarness h;
    int told = 0;
    h.engine->Add3DObject(1, h.box, nullptr, "scene");
    h.engine->PlayAnimation(h.box, "x", 10, "linear", 1, 1, [&] { ++told; });
    // Removal takes the object out of the engine but does not cancel its tween; h.box still holds
    // the object, so its value can be read afterwards.
    h.engine->RemoveObject(1);
    h.stage.frame(1000);
    EXPECT_EQ(h.x(), 10);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(h.engine->tweenClock().size(), 0u);
}

TEST(Transitions, EveryNamedCurveStartsAtZeroAndEndsAtOne)
{
    for (const char* name :
         {"linear", "easeIn", "easeOut", "easeInOut", "easeOutIn", "easeInBack", "easeOutBack", "easeInOutBack",
          "easeOutInBack", "easeInElastic", "easeOutElastic", "easeInOutElastic", "easeOutInElastic", "easeInBounce",
          "easeOutBounce", "easeInOutBounce", "easeOutInBounce"}) {
        const auto ease = Transitions::find(name);
        EXPECT_NEAR(ease(0.0), 0.0, 1e-9) << name;
        EXPECT_NEAR(ease(1.0), 1.0, 1e-9) << name;
    }
    // An unknown name falls back to linear, so a misspelt curve still gives a usable function.
    EXPECT_EQ(Transitions::find("wobble"), Transitions::find("linear"));
    EXPECT_LT(Transitions::find("easeInBack")(0.2), 0.0);   // Back pulls back first
    EXPECT_GT(Transitions::find("easeOutBack")(0.8), 1.0);  // and overshoots at the end
    EXPECT_NEAR(Transitions::find("easeInOut")(0.5), 0.5, 1e-9);
}

}  // namespace
}  // namespace torvane::testing
