/*
 * Checks EventLoop's timers, posted tasks, frame listeners, error handling and its two run loops,
 * nearly always on a clock moved by hand. The tests register callbacks that write down what ran
 * and when, turn the loop, then compare the record. advance moves the clock and fires timers on
 * the way, runDue handles what is due at the present time, and dispatchFrame calls the frame
 * listeners. Callbacks capture locals by reference, so the loop must not be turned after those
 * locals are gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/app/SteadyClock.hpp"

using namespace torvane::app;

namespace {

// The clock is declared before the loop because members are built in that order and the loop is
// constructed from it.
struct LoopFixture : ::testing::Test {
    ManualClock clock;
    EventLoop loop{clock};
    std::vector<std::string> log;
};

TEST_F(LoopFixture, OneShotFiresOnceAtItsDueTimeWithTheClockThere)
{
    double seenAt = -1;
    int calls = 0;
    loop.setTimer(100, Repeating::No, [&] {
        ++calls;
        seenAt = clock.nowMs();
    });
    loop.advance(99);
    EXPECT_EQ(calls, 0);
    // The clock ends at 149, yet the callback must read 100: advance stops at each due time
    // instead of jumping to the end and firing late.
    loop.advance(50);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(seenAt, 100);
    loop.advance(1000);
    EXPECT_EQ(calls, 1);
}

TEST_F(LoopFixture, RepeatingKeepsItsCadenceAcrossOneLongAdvance)
{
    std::vector<double> at;
    loop.setTimer(30, Repeating::Yes, [&] { at.push_back(clock.nowMs()); });
    // One call covers three periods. The fourth firing, due at 120, lies beyond the 100 reached
    // here.
    loop.advance(100);
    EXPECT_EQ(at, (std::vector<double>{30, 60, 90}));
}

TEST_F(LoopFixture, RepeatingAfterAStallFiresOnceThenResumesFromNow)
{
    std::vector<double> at;
    loop.setTimer(10, Repeating::Yes, [&] { at.push_back(clock.nowMs()); });
    clock.advance(100);  // the clock jumps past many periods without the loop turning
    // Ten periods of 10 ms have passed, but the first turn fires only once and sets the next due
    // time from now, at 110. The second turn at 100 therefore finds nothing due.
    loop.runDue();
    loop.runDue();
    EXPECT_EQ(at, (std::vector<double>{100}));
    loop.advance(10);
    EXPECT_EQ(at, (std::vector<double>{100, 110}));
}

// Timers are ordered by due time first and by the order of setting second. The 20 ms timer runs
// first although it was set after a.
TEST_F(LoopFixture, EqualDueTimesFireInTheOrderTheyWereSet)
{
    loop.setTimer(50, Repeating::No, [&] { log.push_back("a"); });
    loop.setTimer(20, Repeating::No, [&] { log.push_back("early"); });
    loop.setTimer(50, Repeating::No, [&] { log.push_back("b"); });
    loop.setTimer(50, Repeating::No, [&] { log.push_back("c"); });
    loop.advance(50);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "a", "b", "c"}));
}

TEST_F(LoopFixture, RepeatingTimerCancelledInsideItsOwnCallbackNeverFiresAgain)
{
    int calls = 0;
    // The id is captured by reference because setTimer returns it only after the callback has been
    // made. The callback reads it at 20 ms, long after the assignment.
    TimerId id = 0;
    id = loop.setTimer(10, Repeating::Yes, [&] {
        if (++calls == 2) loop.cancelTimer(id);
    });
    loop.advance(100);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(loop.timerActive(id));
}

// Both timers are due at 10, so the second is already due when the first cancels it; the loop has
// to check again before each call. The task was posted last but runs first, since a turn handles
// posted tasks before timers.
TEST_F(LoopFixture, TimerCancelledByAnEarlierCallbackOfTheSameTurnDoesNotFire)
{
    TimerId second = 0;
    loop.setTimer(10, Repeating::No, [&] {
        log.push_back("first");
        loop.cancelTimer(second);
    });
    second = loop.setTimer(10, Repeating::No, [&] { log.push_back("second"); });
    loop.post([&] { log.push_back("task"); });
    loop.advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"task", "first"}));
}

TEST_F(LoopFixture, TimerCancelledFromAPostedTaskOrFrameListenerDoesNotFire)
{
    const TimerId a = loop.setTimer(5, Repeating::No, [&] { log.push_back("a"); });
    const TimerId b = loop.setTimer(5, Repeating::Yes, [&] { log.push_back("b"); });
    loop.post([&] { loop.cancelTimer(a); });
    loop.addFrameListener([&] { loop.cancelTimer(b); });
    // The clock has not moved yet, so b is cancelled well before its 5 ms. The posted task
    // likewise has to reach a before that timer comes due.
    loop.dispatchFrame();
    loop.advance(50);
    EXPECT_TRUE(log.empty());
}

TEST_F(LoopFixture, CancellingUnknownOrFinishedIdsIsHarmless)
{
    const TimerId id = loop.setTimer(1, Repeating::No, [&] { log.push_back("x"); });
    loop.advance(1);
    // This id belonged to a one-shot timer that has already fired. Neither it nor the two unknown
    // ids may throw or disturb the loop.
    loop.cancelTimer(id);
    loop.cancelTimer(0);
    loop.cancelTimer(987654);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(LoopFixture, TimerSetDuringATurnFiresInItOnlyWhenAlreadyDue)
{
    // The clock stands at 10 when the outer timer runs. A delay of 0 gives a due time of 10, which
    // the same turn still picks up, while a delay of 1 gives 11 and waits until the clock gets
    // there.
    loop.setTimer(10, Repeating::No, [&] {
        log.push_back("outer");
        loop.setTimer(0, Repeating::No, [&] { log.push_back("due-now"); });
        loop.setTimer(1, Repeating::No, [&] { log.push_back("later"); });
    });
    clock.advance(10);
    loop.runDue();
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "due-now"}));
    loop.runDue();
    EXPECT_EQ(log.size(), 2u);
    loop.advance(1);
    EXPECT_EQ(log.back(), "later");
}

// A turn takes only the tasks that were queued when it began. Task 3 is posted while 1 runs, so it
// waits for the next turn; otherwise a task that posts itself again could keep one turn going for
// ever.
TEST_F(LoopFixture, PostedTasksRunInOrderAndTasksPostedByThemWaitForTheNextTurn)
{
    loop.post([&] {
        log.push_back("1");
        loop.post([&] { log.push_back("3"); });
    });
    loop.post([&] { log.push_back("2"); });
    loop.runDue();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2"}));
    loop.runDue();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(LoopFixture, EscapingErrorsReachTheHandlerAndTheLoopGoesOn)
{
    std::vector<std::string> errors;
    // The handler gets an exception_ptr and must rethrow it to learn the type. The int branch is
    // needed because anything can be thrown, not just std::exception.
    loop.setUncaughtErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            errors.push_back(ex.what());
        } catch (int code) {
            errors.push_back("int " + std::to_string(code));
        }
    });
    loop.setTimer(1, Repeating::No, [] { throw std::runtime_error("timer"); });
    loop.setTimer(1, Repeating::No, [&] { log.push_back("next timer"); });
    loop.post([] { throw 7; });
    loop.addFrameListener([] { throw std::runtime_error("frame"); });
    loop.addFrameListener([&] { log.push_back("next listener"); });
    // The task's 7 comes first, then the timer error, and the frame error only once dispatchFrame
    // runs. After each throw the next callback in line must still be called.
    loop.advance(1);
    loop.dispatchFrame();
    EXPECT_EQ(errors, (std::vector<std::string>{"int 7", "timer", "frame"}));
    EXPECT_EQ(log, (std::vector<std::string>{"next timer", "next listener"}));
}

// The throw must not cost the timer its next due time: it still fires at 10, 20 and 30. The empty
// handler swallows the errors.
TEST_F(LoopFixture, RepeatingTimerThatThrowsKeepsRepeating)
{
    int calls = 0;
    loop.setUncaughtErrorHandler([](std::exception_ptr) {});
    loop.setTimer(10, Repeating::Yes, [&] {
        ++calls;
        throw std::runtime_error("again");
    });
    loop.advance(30);
    EXPECT_EQ(calls, 3);
}

// A removal takes effect within the running frame, while an addition waits for the next one. The
// second frame adds one more listener, which in turn does not run yet, so the log then reads
// first, added.
TEST_F(LoopFixture, FrameListenersAddedOrRemovedDuringAFrame)
{
    ListenerId second = 0;
    loop.addFrameListener([&] {
        log.push_back("first");
        loop.removeFrameListener(second);
        loop.addFrameListener([&] { log.push_back("added"); });
    });
    second = loop.addFrameListener([&] { log.push_back("second"); });
    loop.dispatchFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    loop.dispatchFrame();
    EXPECT_EQ(log.front(), "first");
    EXPECT_EQ(log.at(1), "added");
}

// A listener that removes itself (or is removed by another) while it runs keeps what it holds
// until the frame ends, then lets go of it; a direct call's error takes the uncaught road.
TEST_F(LoopFixture, AListenerRemovedWhileItRunsLivesUntilTheFrameEnds)
{
    // Target stands for an object called through a plain function and a void pointer. Its self id
    // is filled in after registration, because addFrameListener has to return it first.
    struct Target {
        EventLoop* loop;
        ListenerId self = 0;
        std::vector<std::string>* log;
        int calls = 0;
    };
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    ListenerId own = 0;
    // Moving held into the callback leaves the listener as the sole owner, so watch expires
    // exactly when the loop destroys the callback.
    own = loop.addFrameListener([this, &own, held = std::move(held)] {
        loop.removeFrameListener(own);
        log.push_back("own " + std::to_string(*held));  // still there after its removal
    });
    auto target = std::make_shared<Target>(Target{&loop, 0, &log});
    std::weak_ptr<Target> watchTarget = target;
    // The raw pointer is taken before target is moved away. It serves as the call's argument,
    // while the moved shared_ptr keeps the object alive for as long as the loop holds the
    // listener.
    Target* raw = target.get();
    raw->self = loop.addFrameListener(
        [](void* t) {
            auto* me = static_cast<Target*>(t);
            me->loop->removeFrameListener(me->self);
            me->log->push_back("direct " + std::to_string(++me->calls));
        },
        raw, std::move(target));
    std::string error;
    loop.setUncaughtErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            error = x.what();
        }
    });
    loop.addFrameListener([](void*) { throw std::runtime_error("thrown"); }, nullptr, nullptr);
    // The sum counts how many of the two objects are gone: 0 while the frame that removed their
    // listeners is still running, 2 in the frame after it.
    loop.addFrameListener([&] { log.push_back("last " + std::to_string(watch.expired() + watchTarget.expired())); });
    loop.dispatchFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"own 7", "direct 1", "last 0"}));
    EXPECT_EQ(error, "thrown");
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(watchTarget.expired());
    log.clear();
    loop.dispatchFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"last 2"}));
}

// A direct call's warm-up runs ahead of its call, never after it, and never for a listener
// removed before the frame (its target is gone).
TEST_F(LoopFixture, DirectCallsAreWarmedAheadOnlyWhileTheyLive)
{
    struct Target {
        int index;
        std::vector<std::string>* log;
    };
    constexpr int kCount = 24;
    std::vector<ListenerId> ids;
    for (int i = 0; i < kCount; ++i) {
        auto target = std::make_shared<Target>(Target{i, &log});
        Target* raw = target.get();
        // The four arguments are the call, its target, the owner that keeps the target alive, and
        // the warm-up, which gets the same target.
        ids.push_back(loop.addFrameListener(
            [](void* t) {
                auto* me = static_cast<Target*>(t);
                me->log->push_back("call " + std::to_string(me->index));
            },
            raw, std::move(target),
            [](void* t) {
                auto* me = static_cast<Target*>(t);
                me->log->push_back("warm " + std::to_string(me->index));
            }));
    }
    // Removes 5, 8, 11, 14, 17, 20 and 23, which leaves 17 of the 24 listeners.
    for (int i = 5; i < kCount; i += 3) loop.removeFrameListener(ids[i]);
    loop.dispatchFrame();

    std::vector<std::string> calls;
    for (const auto& line : log) {
        if (line.starts_with("call ")) calls.push_back(line);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kCount; ++i) {
        if (i < 5 || (i - 5) % 3 != 0) expected.push_back("call " + std::to_string(i));
    }
    EXPECT_EQ(calls, expected);
    int warmed = 0;
    // The log order is the proof. Each warm line is cut to its number and matched with its call
    // line, which must exist and come later. A warm-up for removed listener 5 would find no call 5
    // and stop the test.
    for (std::size_t at = 0; at < log.size(); ++at) {
        if (!log[at].starts_with("warm ")) continue;
        ++warmed;
        const std::string call = "call " + log[at].substr(5);
        const auto called = std::find(log.begin(), log.end(), call);
        ASSERT_NE(called, log.end()) << log[at] << " of a removed listener";
        EXPECT_GT(called - log.begin(), static_cast<std::ptrdiff_t>(at)) << log[at] << " after its call";
    }
    // How many calls get warmed is left open, but with none at all the loop above would have
    // checked nothing.
    EXPECT_GT(warmed, 0);
}

// Removals sweep the list in the background of frames: those left keep their order and can
// still be removed by their ids, also when a listener removes many others mid-frame.
TEST_F(LoopFixture, ManyFrameListenersRemovedKeepTheRestInOrder)
{
    constexpr int kCount = 10000;
    std::vector<ListenerId> ids;
    std::vector<int> calls;
    for (int i = 0; i < kCount; ++i) ids.push_back(loop.addFrameListener([&calls, i] { calls.push_back(i); }));
    // Removes the even numbers, so 5000 odd ones remain and the call at position i must carry 2 *
    // i + 1.
    for (int i = 0; i < kCount; i += 2) loop.removeFrameListener(ids[i]);
    loop.removeFrameListener(ids[0]);  // twice: ignored
    loop.dispatchFrame();
    ASSERT_EQ(calls.size(), kCount / 2u);
    for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i], static_cast<int>(2 * i + 1));

    calls.clear();
    loop.addFrameListener([&] {
        // The sweeper is the newest listener and so runs last. It removes 1, 3 and so on up to
        // 9995, leaving 9997 and 9999. It stays registered and asks for the same removals in later
        // frames, which must do nothing more.
        for (int i = 1; i < kCount - 3; i += 2) loop.removeFrameListener(ids[i]);
    });
    loop.dispatchFrame();  // the odd ones ran before the sweeper
    calls.clear();
    loop.dispatchFrame();
    EXPECT_EQ(calls, (std::vector<int>{kCount - 3, kCount - 1}));
    loop.removeFrameListener(ids[kCount - 1]);
    calls.clear();
    loop.dispatchFrame();
    EXPECT_EQ(calls, (std::vector<int>{kCount - 3}));
}

TEST_F(LoopFixture, RunPacesFramesAtTheFrameRateOnTheManualClock)
{
    // The pump stands in for waiting on SDL: it moves the manual clock by the wait asked for.
    loop.setEventPump([&](double waitMs) { clock.advance(waitMs); });
    // The period is 33.3 ms, so the four frames fall at 0, 33.3, 66.7 and 100 ms. The value given
    // to quit in the fourth frame becomes the result of run.
    loop.setFrameRate(30);
    std::vector<double> frames;
    loop.addFrameListener([&] {
        frames.push_back(clock.nowMs());
        if (frames.size() == 4) loop.quit(5);
    });
    int ticks = 0;
    loop.setTimer(10, Repeating::Yes, [&] { ++ticks; });
    EXPECT_EQ(loop.run(), 5);
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(frames[i], i * 1000.0 / 30, 1e-9);
    EXPECT_EQ(ticks, 10);  // timers still fire between frames, at 10..100 ms
}

// advance has to set the time itself, which a steady clock does not allow, so it throws instead of
// waiting or doing nothing.
TEST_F(LoopFixture, AdvanceRefusesARealClock)
{
    SteadyClock steady;
    EventLoop real(steady);
    EXPECT_THROW(real.advance(1), std::logic_error);
}

// Two clocks are in play: the fixture's clock is the game's time, which the loop steps, and real
// is what the pump waits on. Slow frames delay the game but never make it skip time.
TEST_F(LoopFixture, SteppedRunGivesEachFrameOneFramesTimeHoweverLongItsDrawingTakes)
{
    // `real` is the wall clock: the pump waits on it, and every other frame takes 100 ms to draw.
    ManualClock real(5000);
    loop.setEventPump([&](double waitMs) { real.advance(waitMs); });
    std::vector<double> frames;
    loop.addFrameListener([&] {
        frames.push_back(clock.nowMs());
        // Real time starts at 5000, so the start is subtracted before comparing. The half
        // millisecond is slack for rounding.
        EXPECT_LE(clock.nowMs(), real.nowMs() - 5000 + 0.5) << "the game's time ran ahead of real time";
        if (frames.size() % 2 == 0) real.advance(100);
        if (frames.size() == 6) loop.quit(3);
    });
    std::vector<double> fired;
    loop.setTimer(40, Repeating::No, [&] { fired.push_back(clock.nowMs()); });
    EXPECT_EQ(loop.runStepped(real), 3);
    ASSERT_EQ(frames.size(), 6u);
    // Each frame adds 1000 / 60 ms of game time, starting with the first, so frames show 16.7,
    // 33.3, 50 and so on even though the second, fourth and sixth cost 100 ms more. The 40 ms
    // timer fires between the second and third, reading exactly 40.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(frames[i], (i + 1) * 1000.0 / 60, 1e-9) << "frame " << i;
    EXPECT_EQ(fired, (std::vector<double>{40}));
}

// Stepping needs a clock the loop can move, so a loop built on a steady clock throws before
// running.
TEST_F(LoopFixture, SteppedRunRefusesARealClock)
{
    SteadyClock steady;
    EventLoop real(steady);
    EXPECT_THROW(real.runStepped(steady), std::logic_error);
}

}  // namespace
