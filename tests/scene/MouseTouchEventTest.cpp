/*
 * Presses, moves and releases are played to a gesture tracker, and the order of its callbacks is
 * compared as a list of words. A press goes to the target while moves and releases go to the
 * stage, so a gesture can end away from where it began. The clock decides the rest: a release
 * before the time-out is a tap, a longer press a hold, and moves are told once per frame.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/support/FakeStage.hpp"
#include "scene/MouseTouchEvent.hpp"

using namespace torvane;
using torvane::testing::FakeStage;

namespace {

class MouseTouchEventTest : public ::testing::Test {
protected:
    // A tracker with every callback writing to `calls`.
    std::unique_ptr<MouseTouchEvent> track(double timeOut = 200, bool withDrag = true)
    {
        MouseTouchEvent::Callbacks c;
        c.onClick = [this] { calls.push_back("click"); };
        // Leaving these two unset makes a tracker that does not drag. The move callback is set
        // either way, so an unwanted move would still be recorded.
        if (withDrag) {
            c.onDragStart = [this](const PointerInput&) { calls.push_back("dragStart"); };
            c.onDragEnd = [this](const PointerInput&) { calls.push_back("dragEnd"); };
        }
        c.onDragMove = [this] { calls.push_back("move"); };
        c.dragActive = [this] { calls.push_back("hold"); };
        return std::make_unique<MouseTouchEvent>(stage, stagePointer, target, std::move(c), timeOut);
    }
    // `pointer` tells fingers apart. Press and release share the default -1, so a test with one
    // pointer need not name it.
    void press(float x = 0, std::int64_t pointer = -1)
    {
        target.dispatch(PointerPhase::Down, PointerInput{{x, 0}, {}, pointer});
    }
    void moveTo(float x, std::int64_t pointer)
    {
        stagePointer.dispatch(PointerPhase::Move, PointerInput{{x, 0}, {}, pointer});
    }
    void release(std::int64_t pointer = -1) { stagePointer.dispatch(PointerPhase::Up, PointerInput{{}, {}, pointer}); }

    // The trackers are built on these members and live as locals in the tests, so they are gone
    // before the members are.
    FakeStage stage;
    PointerEvents stagePointer;
    PointerEvents target;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(MouseTouchEventTest, ReleaseBeforeTheTimeOutIsATapAfterTheDragEnds)
{
    struct Case {
        double heldMs;
        Calls expected;
    };
    // The boundary belongs to the hold: 199 ms still gives a click, 200 ms does not.
    for (const Case& c : {Case{0, {"dragStart", "dragEnd", "click"}}, Case{199, {"dragStart", "dragEnd", "click"}},
                          Case{200, {"dragStart", "hold", "dragEnd"}}, Case{1000, {"dragStart", "hold", "dragEnd"}}}) {
        calls.clear();
        auto tracker = track();
        press();
        stage.advance(c.heldMs);
        release();
        // Time runs on after the release, so a hold timer left behind would add a late "hold".
        stage.advance(1000);
        EXPECT_EQ(calls, c.expected) << "held " << c.heldMs << " ms";
    }
}

TEST_F(MouseTouchEventTest, DragMovesEveryFrameUntilTheReleaseAnywhereOnTheStage)
{
    auto tracker = track(50);
    press();
    stage.frame(20);
    stage.frame(20);
    stage.frame(20);  // the 50 ms hold passes before this frame's move
    // The release reaches the stage only, never the target: it still ends the drag.
    release();
    // One more frame after the release, which must bring no further move.
    stage.frame(16);
    EXPECT_EQ(calls, (Calls{"dragStart", "move", "move", "hold", "move", "dragEnd"}));
    EXPECT_EQ(stage.listenerCount("enterFrame"), 0u);
    EXPECT_EQ(stagePointer.listenerCount(PointerPhase::Up), 0u);
}

TEST_F(MouseTouchEventTest, WithoutDragStartOnlyTapsAndHoldsAreTold)
{
    auto tracker = track(200, false);
    press();
    // A frame passes during the press, giving a move the chance to be told; none is expected
    // without a drag start.
    stage.frame(16);
    release();
    EXPECT_EQ(calls, (Calls{"click"}));
}

TEST_F(MouseTouchEventTest, EnabledPressStopsTheTargetsLaterListenersDisabledPassesItOn)
{
    // The tracker has to subscribe first, as it can stop just those listeners that come after its
    // own.
    auto tracker = track();
    int later = 0;
    target.on(PointerPhase::Down, [&](PointerInput&) { ++later; });
    press();
    release();
    EXPECT_EQ(later, 0);

    calls.clear();
    tracker->enabled = false;
    press();
    release();
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MouseTouchEventTest, SecondFingerDuringAPressLeavesTheTapAsItIs)
{
    auto tracker = track();
    press(0, 1);
    // The second finger's press and its move to 200 must neither start another drag nor turn the
    // first finger's tap into something else.
    press(100, 2);
    moveTo(200, 2);
    release(1);
    EXPECT_EQ(calls, (Calls{"dragStart", "dragEnd", "click"}));
}

TEST_F(MouseTouchEventTest, AnotherFingersReleaseDoesNotEndTheDrag)
{
    auto tracker = track();
    press(0, 1);
    release(7);
    EXPECT_EQ(calls, (Calls{"dragStart"}));
    release(1);
    EXPECT_EQ(calls, (Calls{"dragStart", "dragEnd", "click"}));
}

TEST_F(MouseTouchEventTest, DisposeStopsListeningAndDropsAPendingGesture)
{
    auto tracker = track();
    press();
    // Disposal in mid-press drops the gesture silently: no "dragEnd", no "hold" when the time-out
    // passes, and no reaction to a new press.
    tracker->Dispose();
    stage.advance(1000);
    release();
    press();
    EXPECT_EQ(calls, (Calls{"dragStart"}));
    EXPECT_EQ(stage.pendingTimers(), 0u);
    EXPECT_EQ(target.listenerCount(PointerPhase::Down), 0u);
}
