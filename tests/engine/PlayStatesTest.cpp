/*
 * Drives a fresh engine through its play states and checks the state it lands in, the steps it
 * logs on the way and the flags that change beside it. A table covers the plain transitions, and
 * the tests after it take the cases where order, a running block, a failure or a host hook
 * matters. Play status and the `running()` flag are separate: game mode outlives a pause and ends
 * with a stop. Most tests clear the log just before the call they examine, since the setup calls
 * write to the same log.
 */
#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane::testing {
namespace {

// Brings a new engine, which starts in `Stop`, into the wanted state through its public calls.
// `Pause` goes through `Play` first, so the pause is one of a playing engine. A failed assertion
// here leaves this helper alone; the caller carries on with its operation, so the first failure
// reported is the one to read.
void enter(EngineHarness& h, PlayStatus state)
{
    switch (state) {
    case PlayStatus::Stop: h.engine->Stop(); break;
    case PlayStatus::Play: h.engine->Play(); break;
    case PlayStatus::Pause:
        h.engine->Play();
        h.engine->Pause();
        break;
    case PlayStatus::Running: h.engine->UpdateScript(ResetCamera::No, Running::Yes); break;
    }
    ASSERT_EQ(h.engine->playStatus(), state);
}

TEST(PlayStates, TransitionTable)
{
    using S = PlayStatus;
    struct Case {
        const char* op;
        std::function<void(TorvaneEngine&)> run;
        S from;
        S to;
    };
    // `Run` depends on where it starts: from `Stop` it ends in `Running`, from `Pause` it resumes
    // to `Play`, and in `Play` or `Running` it changes nothing. `Restart` ends in `Running` from
    // each state listed for it, and `Clean` keeps the state it finds.
    const std::vector<Case> cases = {
        {"Play", [](TorvaneEngine& e) { e.Play(); }, S::Stop, S::Play},
        {"Play", [](TorvaneEngine& e) { e.Play(); }, S::Pause, S::Play},
        {"Play", [](TorvaneEngine& e) { e.Play(); }, S::Running, S::Play},
        {"Pause", [](TorvaneEngine& e) { e.Pause(); }, S::Stop, S::Pause},
        {"Pause", [](TorvaneEngine& e) { e.Pause(); }, S::Play, S::Pause},
        {"Pause", [](TorvaneEngine& e) { e.Pause(); }, S::Running, S::Pause},
        {"Stop", [](TorvaneEngine& e) { e.Stop(); }, S::Play, S::Stop},
        {"Stop", [](TorvaneEngine& e) { e.Stop(); }, S::Pause, S::Stop},
        {"Stop", [](TorvaneEngine& e) { e.Stop(); }, S::Running, S::Stop},
        {"Run", [](TorvaneEngine& e) { e.Run(); }, S::Stop, S::Running},
        {"Run", [](TorvaneEngine& e) { e.Run(); }, S::Pause, S::Play},
        {"Run", [](TorvaneEngine& e) { e.Run(); }, S::Play, S::Play},
        {"Run", [](TorvaneEngine& e) { e.Run(); }, S::Running, S::Running},
        {"Restart", [](TorvaneEngine& e) { e.Restart(); }, S::Stop, S::Running},
        {"Restart", [](TorvaneEngine& e) { e.Restart(); }, S::Play, S::Running},
        {"Restart", [](TorvaneEngine& e) { e.Restart(); }, S::Pause, S::Running},
        {"Clean", [](TorvaneEngine& e) { e.Clean(); }, S::Stop, S::Stop},
        {"Clean", [](TorvaneEngine& e) { e.Clean(); }, S::Play, S::Play},
        {"Clean", [](TorvaneEngine& e) { e.Clean(); }, S::Pause, S::Pause},
        {"Clean", [](TorvaneEngine& e) { e.Clean(); }, S::Running, S::Running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " from " + std::to_string(static_cast<int>(c.from)));
        // Each row gets its own harness, so no row depends on the state or the flags left by the
        // row before it.
        EngineHarness h;
        enter(h, c.from);
        c.run(*h.engine);
        EXPECT_EQ(h.engine->playStatus(), c.to);
    }
}

TEST(PlayStates, PlayAndPauseStepsInOrder)
{
    EngineHarness h;
    auto mover = h.object("mover", {Operation::Stop});
    h.engine->Add3DObject(1, mover, nullptr, "scene");
    // Key code 32 is the one read back as "Space". It is held down before `Play` so that the later
    // check proves the call dropped it.
    h.engine->OnKeyDown(32);
    h.log.clear();
    h.engine->Play();
    // The whole log is compared, so an extra step fails as surely as a swapped one. The object has
    // a `Stop` operation and no other, hence it is absent here and appears in the pause sequence
    // below.
    EXPECT_EQ(h.log, (Log{"sound.resume", "front.start", "back.start", "video.unpause"}));
    EXPECT_TRUE(h.engine->running());
    EXPECT_FALSE(h.engine->key("Space"));

    // `Play` has already released the key, so it must be pressed again or the check after `Pause`
    // would pass without proving anything.
    h.engine->OnKeyDown(32);
    h.log.clear();
    h.engine->Pause();
    EXPECT_EQ(h.log, (Log{"sound.pause", "mover.Stop", "front.stop", "back.stop", "video.pause"}));
    EXPECT_TRUE(h.engine->running());
    EXPECT_FALSE(h.engine->key("Space"));
}

TEST(PlayStates, StopWaitsForTheRunningBlockButDisconnectsAtOnce)
{
    EngineHarness h;
    h.engine->Play();
    // Imitates a script block still in progress. `Stop` then gets only as far as `Pause` and holds
    // back its callback until the block ends, while the multiplayer connection is closed within
    // the call itself.
    h.runner->running = true;
    h.log.clear();
    bool done = false;
    h.engine->Stop(ResetCamera::No, EditMode::Yes, [&] { done = true; });
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Pause);
    EXPECT_EQ(h.log.back(), "multiplayer.disconnect");
    EXPECT_FALSE(done);

    // Ending the block lets the delayed half of the stop happen: the status becomes `Stop`, game
    // mode ends, edit mode comes on and the callback runs.
    h.runner->finishBlock();
    EXPECT_TRUE(done);
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Stop);
    EXPECT_FALSE(h.engine->running());
    EXPECT_TRUE(h.engine->editMode());
    EXPECT_TRUE(h.edit->editOn);
}

TEST(PlayStates, StopCanKeepEditModeOff)
{
    EngineHarness h;
    h.engine->Play();
    h.engine->Stop(ResetCamera::No, EditMode::No);
    EXPECT_FALSE(h.engine->editMode());
}

TEST(PlayStates, RunFromStopLeavesEditModeAndRebuildsInGameMode)
{
    EngineHarness h;
    h.engine->EnableEdit(true);
    h.log.clear();
    h.engine->Run();
    EXPECT_FALSE(h.engine->editMode());
    EXPECT_TRUE(h.engine->running());
    // The reload has to be the last step logged and must carry the running flag, so the script is
    // rebuilt for the game and not for editing.
    EXPECT_EQ(h.log.back(), "script.reload running");
}

TEST(PlayStates, PauseInRunningKeepsGameMode)
{
    EngineHarness h;
    h.engine->UpdateScript(ResetCamera::No, Running::Yes);
    h.engine->Pause();
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Pause);
    EXPECT_TRUE(h.engine->running());
}

TEST(PlayStates, FailureInPauseIsReportedUnforcedAndRenderingStaysOn)
{
    EngineHarness h;
    auto broken = h.object("broken", {Operation::Stop});
    h.fake(broken).onCall = [](Operation) { throw std::runtime_error("stop failed"); };
    h.engine->Add3DObject(1, broken, nullptr, "scene");
    // Rendering is switched off first so that finding it on afterwards shows that `Pause` restored
    // it although an object threw.
    h.engine->renderEnable = false;
    h.engine->Pause();
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_FALSE(h.forced[0]);
    EXPECT_TRUE(h.engine->renderEnable);
    // The exception comes before the status changes, so the engine stays in the `Stop` it started
    // from.
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Stop);
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

// Three cases: outside game mode the call does nothing, in game mode it takes the engine from
// `Play` to `Running`, and with a hook set it calls the hook once and leaves the status at `Play`,
// so the host takes over the restart entirely.
TEST(PlayStates, RestartGameActsOnlyInGameModeThroughTheHostsHookWhenSet)
{
    // Generated code of the `restart` command calls it by this name.
    EXPECT_TRUE(TorvaneEngine::table().hasMember("RestartGame"));
    {
        EngineHarness h;
        h.engine->Play();
        h.engine->Stop();
        ASSERT_FALSE(h.engine->running());
        h.engine->RestartGame();
        EXPECT_EQ(h.engine->playStatus(), PlayStatus::Stop);
    }
    {
        EngineHarness h;
        h.engine->UpdateScript(ResetCamera::No, Running::Yes);
        h.engine->Play();
        h.engine->RestartGame();
        EXPECT_EQ(h.engine->playStatus(), PlayStatus::Running);
    }
    {
        EngineHarness h;
        h.engine->UpdateScript(ResetCamera::No, Running::Yes);
        h.engine->Play();
        int hooked = 0;
        h.engine->restartFunc = [&] { ++hooked; };
        h.engine->RestartGame();
        EXPECT_EQ(hooked, 1);
        EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);
    }
}

}  // namespace
}  // namespace torvane::testing
