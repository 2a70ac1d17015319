/*
 * Checks the events a script can register: frame listeners, time-outs, interval gates and named
 * functions. Time is simulated, as tests move it with `stage.frame` and `stage.advance` in
 * milliseconds while scripts give seconds. Listeners are kept apart from their attachment to the
 * stage, so a pause detaches them without forgetting them. `Clean` drops listeners, time-outs and
 * named functions, but not the stamps of the interval gates.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"

namespace torvane::testing {
namespace {

TEST(ScriptEvents, ListenersAttachOnlyInPlayDetachOnPauseVanishOnClean)
{
    EngineHarness h;
    auto loop = std::make_shared<FakeEvent>();
    h.engine->UpdateScript(ResetCamera::No, Running::Yes);  // Running
    h.engine->AddEventListener("enterFrame", loop);
    // The repeated registration, like the second `Play` below, must not attach the listener twice;
    // one frame gives one call.
    h.engine->AddEventListener("enterFrame", loop);
    h.stage.frame(16);
    EXPECT_EQ(loop->calls, 0);

    h.engine->Play();
    h.engine->Play();
    h.stage.frame(16);
    EXPECT_EQ(loop->calls, 1);

    h.engine->Pause();
    h.stage.frame(16);
    EXPECT_EQ(loop->calls, 1);
    // Still registered although detached, which is what lets the next `Play` attach it again
    // without help from the script.
    EXPECT_EQ(h.engine->scriptEvents().listenerCount(), 1u);

    h.engine->Play();
    h.stage.frame(16);
    EXPECT_EQ(loop->calls, 2);

    // Cleaning leaves the status at `Play`, and the following `Play` must find nothing to attach
    // again.
    h.engine->Clean();
    h.engine->Play();
    h.stage.frame(16);
    EXPECT_EQ(loop->calls, 2);
    EXPECT_EQ(h.stage.listenerCount("enterFrame"), 1u);  // the engine's own frame
}

TEST(ScriptEvents, ListenerAddedInPlayAttachesAtOnceAndCanRemoveItself)
{
    EngineHarness h;
    h.engine->Play();
    auto loop = std::make_shared<FakeEvent>();
    // The listener removes itself while the frame event is being delivered, so delivery has to
    // tolerate a list that changes under it. The capture is by reference; a captured shared
    // pointer would make the event own itself.
    loop->hook = [&] { h.engine->RemoveEventListener(loop->identity()); };
    h.engine->AddEventListener("enterFrame", loop);
    h.stage.frame(16);
    h.stage.frame(16);
    EXPECT_EQ(loop->calls, 1);
    // A null identity must be accepted and match nothing.
    h.engine->RemoveEventListener(nullptr);
}

TEST(ScriptEvents, TimeOutsFireOnTimeSurvivePauseAndNeedGameMode)
{
    EngineHarness h;
    auto early = std::make_shared<FakeEvent>();
    // Set before the engine is in game mode, so it is dropped at once and not kept for later; no
    // timer is created.
    h.engine->SetTimeOut(early, 1);
    EXPECT_EQ(h.stage.pendingTimers(), 0u);

    h.engine->Play();
    auto timeout = std::make_shared<FakeEvent>();
    h.engine->SetTimeOut(timeout, 1.5);
    h.engine->Pause();
    // 1.5 s are 1500 ms: nothing happens at 1499, it fires at 1500 despite the pause, and it does
    // not repeat in the 5 seconds that follow.
    h.stage.advance(1499);
    EXPECT_EQ(timeout->calls, 0);
    h.stage.advance(1);
    EXPECT_EQ(timeout->calls, 1);
    h.stage.advance(5000);
    EXPECT_EQ(timeout->calls, 1);
    EXPECT_EQ(h.engine->scriptEvents().pendingTimeOuts(), 0u);
}

TEST(ScriptEvents, TwoTimeOutsOfOneCodeClassAreBothCancelledByClean)
{
    EngineHarness h;
    h.engine->Play();
    auto timeout = std::make_shared<FakeEvent>();
    h.engine->SetTimeOut(timeout, 1);
    // Unlike listeners, time-outs are not merged by identity. Both must be tracked separately, or
    // `Clean` would cancel one and leave the other's timer running.
    h.engine->SetTimeOut(timeout, 2);
    EXPECT_EQ(h.engine->scriptEvents().pendingTimeOuts(), 2u);
    h.engine->Clean();
    h.stage.advance(3000);
    EXPECT_EQ(timeout->calls, 0);
    EXPECT_EQ(h.stage.pendingTimers(), 0u);
}

// Minus three, not-a-number and infinity all become a delay of zero, so the event fires at the
// next advance even when no time passes.
TEST(ScriptEvents, NonFiniteOrNegativeTimeOutCountsAsZero)
{
    for (double seconds : {-3.0, std::nan(""), double(INFINITY)}) {
        EngineHarness h;
        h.engine->Play();
        auto timeout = std::make_shared<FakeEvent>();
        h.engine->SetTimeOut(timeout, seconds);
        h.stage.advance(0);
        EXPECT_EQ(timeout->calls, 1) << seconds;
    }
}

TEST(ScriptEvents, FailingTimeOutIsReportedUnforcedAndForgotten)
{
    EngineHarness h;
    h.engine->Play();
    auto timeout = std::make_shared<FakeEvent>();
    timeout->hook = [] { throw std::runtime_error("Error: bad"); };
    h.engine->SetTimeOut(timeout, 0.1);
    h.stage.advance(100);
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0], "Error: bad");
    EXPECT_FALSE(h.forced[0]);
    EXPECT_EQ(h.engine->stackTrace, "Error: bad");
    // A time-out that throws must still leave the pending list, or it would count as waiting for
    // good.
    EXPECT_EQ(h.engine->scriptEvents().pendingTimeOuts(), 0u);
}

// The first argument is the interval in seconds, the second picks the counter. Counter 1 is
// stamped at 0 ms, refuses at 1000 and 2000, and passes at 2001, which becomes its new stamp. That
// is why the call after `Clean`, at the same moment, is refused.
TEST(ScriptEvents, EverySecondsPassesFirstThenOnlyAfterMoreThanTheInterval)
{
    EngineHarness h;
    EXPECT_TRUE(h.engine->EverySeconds(2, 1));
    h.stage.advance(1000);
    EXPECT_FALSE(h.engine->EverySeconds(2, 1));
    EXPECT_TRUE(h.engine->EverySeconds(2, 2));  // counters are independent
    h.stage.advance(1000);
    EXPECT_FALSE(h.engine->EverySeconds(2, 1));  // exactly 2 s is not enough
    h.stage.advance(1);
    EXPECT_TRUE(h.engine->EverySeconds(2, 1));
    h.engine->Clean();
    EXPECT_FALSE(h.engine->EverySeconds(2, 1));  // stamps survive Clean
}

TEST(ScriptEvents, NamedFunctionsReachEveryReceiverOnceUntilClean)
{
    EngineHarness h;
    auto first = std::make_shared<FakeEvent>();
    auto second = std::make_shared<FakeEvent>();
    h.engine->AddFunc("jump", first);
    h.engine->AddFunc("jump", first);
    h.engine->AddFunc("jump", second);
    h.engine->CallFunc("jump");
    // Calling a name nobody registered is allowed and does nothing.
    h.engine->CallFunc("nobody");
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    h.engine->Clean();
    h.engine->CallFunc("jump");
    EXPECT_EQ(first->calls, 1);
}

TEST(ScriptEvents, ReceiverThatRegistersAnotherDuringACallIsSafe)
{
    EngineHarness h;
    auto late = std::make_shared<FakeEvent>();
    auto first = std::make_shared<FakeEvent>();
    first->hook = [&] {
        // Enough additions to make a growing container move its storage during the call. The
        // receivers of a call are therefore fixed when it begins, and `late` has to wait for the
        // second call. There the hook registers it once more, yet it still runs just once.
        for (int i = 0; i < 50; ++i) {
            h.engine->AddFunc("jump", std::make_shared<FakeEvent>());
        }
        h.engine->AddFunc("jump", late);
    };
    h.engine->AddFunc("jump", first);
    h.engine->CallFunc("jump");
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(late->calls, 0);
    h.engine->CallFunc("jump");
    EXPECT_EQ(late->calls, 1);
}

// Wraps a plain callable as an event object, so the host can register its own code by the same
// route as a script listener.
TEST(ScriptEvents, GetEventClassWrapsAnEngineOperation)
{
    EngineHarness h;
    int calls = 0;
    h.engine->Play();
    h.engine->AddEventListener("enterFrame", h.engine->GetEventClass([&] { ++calls; }));
    h.stage.frame(16);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace torvane::testing
