/*
 * Feeds pointer input to a stage and checks which touch events listeners receive, in which order
 * and with which design coordinates. Input is queued by handleInput and delivered by advanceTime,
 * so a test presses or moves, advances the stage and then compares the log of short strings that
 * the listeners wrote. Further tests cover hit testing on a transformed object, the timing of
 * tweens and delayed calls, and what still happens when a listener throws.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display2d/Quad.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/display2d/TouchEvent.hpp"

using namespace torvane::display2d;
using torvane::app::PointerButtonEvent;
using torvane::app::PointerMotionEvent;

namespace {

const char* phaseName(TouchPhase p)
{
    switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Stationary: return "stationary";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Hover: return "hover";
    }
    return "?";
}

// A 1280 x 720 stage over a 640 x 360 viewport placed at (0, 40) of the surface (letterboxed):
// surface pixel (px, py) is design point (2 px, 2 (py - 40)).
class TouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage.setViewport({0, 40, 640, 360});
        box = std::make_shared<Quad>(100, 100);
        box->setPosition(200, 200);
        stage.root().addChild(box);
        // The listener captures the fixture, so what the box receives ends up in the shared log.
        box->addTouchListener([this](TouchEvent& e) { record("box", e, *box); });
    }

    void record(const std::string& who, TouchEvent& e, const DisplayObject& on)
    {
        for (const Touch& t : e.getTouches(on)) {
            log.push_back(who + ":" + phaseName(t.phase) + "@" + std::to_string(int(t.globalX)) + "," +
                          std::to_string(int(t.globalY)));
        }
        // An event can arrive holding no touch on the object, as when a hover leaves it. Logging
        // that as "none" lets a test tell it from no event at all.
        if (e.getTouches(on).empty()) {
            log.push_back(who + ":none");
        }
    }

    void press(float px, float py, bool down)
    {
        // The same button event serves press and release; only the down flag differs. Coordinates
        // are surface pixels, while the log holds design units.
        stage.handleInput(PointerButtonEvent{torvane::app::PointerButton::Primary, down, px, py});
    }
    void move(float px, float py) { stage.handleInput(PointerMotionEvent{px, py, 0, 0}); }

    Stage2D stage{1280, 720};
    std::shared_ptr<Quad> box;
    std::vector<std::string> log;
};

TEST_F(TouchTest, TargetFixedAtBeganKeepsTouchWhenItMovesOff)
{
    press(125, 165, true);  // design (250, 250): on the box
    move(130, 170);
    move(500, 300);  // off the box
    press(500, 300, false);
    // All four inputs were queued before this single advance, and each still gets its own entry
    // instead of being merged into the last position.
    stage.advanceTime(0.016);
    const std::vector<std::string> expected{"box:began@250,250", "box:moved@260,260", "box:moved@1000,520",
                                            "box:ended@1000,520"};
    EXPECT_EQ(log, expected);
}

TEST_F(TouchTest, TouchBeganOffObjectNeverReachesItWhenItSlidesOn)
{
    // Design (20, 20) is outside the box, which covers 200..300 both ways. Sliding to (250, 250)
    // doesn't hand the touch over, because its target was settled at the press.
    press(10, 50, true);
    move(125, 165);
    press(125, 165, false);
    stage.advanceTime(0.016);
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchTest, HoverOverAndOffGivesOneEventWithoutTheHover)
{
    move(125, 165);
    move(126, 166);
    // Leaving the box yields one last event with no touches on it, which is how a listener can
    // learn that the hover is over.
    move(600, 300);
    stage.advanceTime(0.016);
    const std::vector<std::string> expected{"box:hover@250,250", "box:hover@252,252", "box:none"};
    EXPECT_EQ(log, expected);
}

TEST_F(TouchTest, QueuedUntilTheStageAdvances)
{
    press(125, 165, true);
    EXPECT_TRUE(log.empty());
    // Zero seconds is enough to deliver queued input; no time needs to pass.
    stage.advanceTime(0);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TouchTest, DisabledStageDropsTouchesAndForgetsOnesInProgress)
{
    press(125, 165, true);
    stage.advanceTime(0);
    // The touch begun above is forgotten here, and the release and press sent while disabled are
    // not kept for later.
    stage.setTouchEnabled(false);
    press(125, 165, false);
    press(125, 165, true);
    stage.advanceTime(0);
    stage.setTouchEnabled(true);
    move(130, 170);  // no touch in progress any more: a hover
    stage.advanceTime(0);
    const std::vector<std::string> expected{"box:began@250,250", "box:hover@260,260"};
    EXPECT_EQ(log, expected);
}

TEST_F(TouchTest, BubblesToParentsUnlessStopped)
{
    auto holder = std::make_shared<Sprite>();
    stage.root().addChild(holder);
    auto inner = std::make_shared<Quad>(50, 50);
    inner->setPosition(600, 0);
    holder->addChild(inner);
    // The listener sits on the parent, so its entry can only come from an event that went to the
    // inner quad and then bubbled up.
    holder->addTouchListener([this, holder](TouchEvent& e) { record("holder", e, *holder); });
    bool stop = false;
    inner->addTouchListener([&](TouchEvent& e) {
        if (stop) {
            e.stopPropagation();
        }
    });
    press(310, 50, true);  // design (620, 20)
    stage.advanceTime(0);
    // The listener holds this flag by reference, so setting it changes the next event: the release
    // stops at the inner quad and the holder logs no "ended".
    stop = true;
    press(310, 50, false);
    stage.advanceTime(0);
    const std::vector<std::string> expected{"holder:began@620,20"};
    EXPECT_EQ(log, expected);
}

TEST_F(TouchTest, HitTestFollowsRotationPivotAndVisibility)
{
    auto disc = std::make_shared<Quad>(100, 20);
    disc->setPivot(50, 10);
    disc->setPosition(800, 400);
    disc->setRotation(3.14159265358979 / 2);  // now 20 wide and 100 high round (800, 400)
    stage.root().addChild(disc);
    // After the quarter turn about its centre the object covers x 790..810 and y 350..450, so this
    // point hits and (840, 400) misses. Unrotated, the two answers would be the other way round.
    EXPECT_EQ(stage.root().hitTest({800, 440}), disc);
    EXPECT_EQ(stage.root().hitTest({840, 400}), nullptr);
    disc->setTouchable(false);
    EXPECT_EQ(stage.root().hitTest({800, 440}), nullptr);
    disc->setTouchable(true);
    disc->setVisible(false);
    EXPECT_EQ(stage.root().hitTest({800, 440}), nullptr);
    // Bounds still report the turned size while the object is invisible; hiding affects hit
    // testing alone.
    const Bounds b = disc->bounds();
    EXPECT_NEAR(b.width, 20, 1e-9);
    EXPECT_NEAR(b.height, 100, 1e-9);
}

TEST_F(TouchTest, ListenerRemovingItsObjectDuringDispatchIsSafe)
{
    // The fixture's own pointer keeps the box alive after removal, so its parent can still be
    // checked. The single log entry shows that the recording listener ran too.
    box->addTouchListener([this](TouchEvent&) { box->removeFromParent(); });
    press(125, 165, true);
    stage.advanceTime(0);
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_EQ(log.size(), 1u);
}

TEST(JugglerTest, TweenAndDelayedCallRunOnTheGivenSeconds)
{
    Juggler clock;
    std::vector<double> ratios;
    bool done = false, called = false;
    clock.tween(
        1.0, [&](double r) { ratios.push_back(r); }, [&] { done = true; });
    clock.delayCall(0.5, [&] { called = true; });
    clock.advanceTime(0.25);
    EXPECT_FALSE(called);
    clock.advanceTime(0.25);
    EXPECT_TRUE(called);
    clock.advanceTime(0.75);
    EXPECT_TRUE(done);
    // The steps reach 0.25, 0.5 and then 1.25 seconds; the last ratio is held at 1.0. A finished
    // tween is not called again, hence three ratios even after another second.
    EXPECT_EQ(ratios, (std::vector<double>{0.25, 0.5, 1.0}));
    clock.advanceTime(1);
    EXPECT_EQ(ratios.size(), 3u);
}

}  // namespace

namespace {

TEST(TouchErrorTest, ThrowingListenerCostsOnlyItsOwnChange)
{
    Stage2D stage{100, 100};
    auto box = std::make_shared<Quad>(50, 50);
    stage.root().addChild(box);
    int seen = 0;
    box->addTouchListener([&](TouchEvent&) {
        if (++seen == 1) {
            throw std::runtime_error("script failed");
        }
    });
    double clock = 0;
    stage.juggler().add([&](double s) {
        clock += s;
        return true;
    });
    // Two changes are queued before one advance, so the first can fail while the second is still
    // waiting.
    stage.touchProcessor().enqueue(1, TouchPhase::Began, 10, 10);
    stage.touchProcessor().enqueue(1, TouchPhase::Ended, 10, 10);
    // The error comes out only after the rest of the step: the second touch was delivered, the
    // juggler got its 0.5 seconds, and the ended touch was removed.
    EXPECT_THROW(stage.advanceTime(0.5), std::runtime_error);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(clock, 0.5);
    EXPECT_TRUE(stage.touchProcessor().touches().empty());
}

}  // namespace
