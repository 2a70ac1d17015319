/*
 * Checks the hooks through which a host takes over engine actions, mostly by running script
 * statements against the engine as a game would. A hook is a function member that may be empty.
 * Where it is set the engine calls it, and where it is empty the engine falls back on its own
 * behaviour or just keeps the flag. The last test covers Dispose, which ends the engine's part in
 * the frame loop and lets go of its view and layers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/support/EngineHarness.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

// Adds a script heap to the harness and binds the script variable "engine" to the engine that
// GetEngine returns. The base is built first, so that engine exists by the time the constructor
// body asks for it. Passing false for withServices leaves the engine with its own services instead
// of the fakes.
struct HookHarness : EngineHarness {
    explicit HookHarness(bool withServices = true) : EngineHarness(withServices)
    {
        TorvaneEngine::installGlobals(heap);
        heap.evaluate("var engine = TorvaneEngine.GetEngine();");
    }
    js::Value run(const std::string& source) { return heap.evaluate(source); }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    js::Heap heap;
};

struct FlagCase {
    const char* statement;
    const char* hook;
    bool value;
};

// Runs each statement on a fresh harness, so one case's calls cannot be counted in another. The
// values 0 and 1 show that script numbers arrive at the hook as booleans.
TEST(HostHooks, EachFlagHookIsCalledWithTheValueAndTheFlagIsKept)
{
    const std::vector<FlagCase> cases = {
        {"engine.hideBar = true", "hideBar", true},     {"engine.hideBar = 0", "hideBar", false},
        {"engine.muteSound = 1", "muteSound", true},    {"engine.SetMobilePortrait(true)", "portrait", true},
        {"engine.SetVsyncEnable(true)", "vsync", true}, {"engine.SetVsyncEnable(false)", "vsync", false},
    };
    for (const FlagCase& c : cases) {
        HookHarness h;
        std::vector<std::pair<std::string, bool>> calls;
        // Makes a hook that records its name with the value. All four are installed in each case,
        // so one recorded call also proves that the other hooks stayed silent.
        auto note = [&calls](const char* name) { return [&calls, name](bool v) { calls.emplace_back(name, v); }; };
        h.engine->hideBarFunc = note("hideBar");
        h.engine->muteSoundFunc = note("muteSound");
        h.engine->setMobilePortraitFunc = note("portrait");
        h.engine->setVsyncEnableFunc = note("vsync");
        h.run(c.statement);
        ASSERT_EQ(calls.size(), 1u) << c.statement;
        EXPECT_EQ(calls[0], std::make_pair(std::string(c.hook), c.value)) << c.statement;
    }
    HookHarness h;
    h.run("engine.hideBar = true; engine.SetMobilePortrait(true); engine.SetVsyncEnable(true)");
    EXPECT_TRUE(h.run("engine.hideBar && engine.isMobilePortrait && engine.vsyncEnable").toBoolean());
}

TEST(HostHooks, WithoutHooksTheFlagsAreKeptAndNothingFails)
{
    HookHarness h;
    h.run("engine.hideBar = true; engine.SetMobilePortrait(true); engine.SetVsyncEnable(true)");
    EXPECT_TRUE(h.engine->hideBar());
    EXPECT_TRUE(h.engine->isMobilePortrait);
    EXPECT_TRUE(h.engine->vsyncEnable);
}

// Without a hook the engine does the muting itself, in two places: the sound manager is muted and
// the video volume is set to 0. Turning it off undoes both, with the volume back at 1.
TEST(HostHooks, MuteWithoutAHookMutesTheSoundManagerAndSilencesTheVideo)
{
    HookHarness h;
    h.run("engine.muteSound = true");
    EXPECT_TRUE(h.logged("sound.mute"));
    EXPECT_TRUE(h.logged("video.volume 0"));
    EXPECT_TRUE(h.run("engine.muteSound").toBoolean());
    h.log.clear();
    h.run("engine.muteSound = false");
    EXPECT_TRUE(h.logged("sound.unmute"));
    EXPECT_TRUE(h.logged("video.volume 1"));
    EXPECT_FALSE(h.run("engine.muteSound").toBoolean());
}

// The hook takes the place of the sound manager's part only. The engine sets the video volume
// whether or not a hook is present.
TEST(HostHooks, MuteThroughTheHookLeavesTheSoundManagerButStillSilencesTheVideo)
{
    HookHarness h;
    bool hooked = false;
    h.engine->muteSoundFunc = [&](bool v) { hooked = v; };
    h.run("engine.muteSound = true");
    EXPECT_TRUE(hooked);
    EXPECT_FALSE(h.logged("sound.mute"));
    EXPECT_TRUE(h.logged("video.volume 0"));
    // The read is the sound manager's own mute, which the host's hook did not touch.
    EXPECT_FALSE(h.run("engine.muteSound").toBoolean());
}

// Uses the engine's own sound manager instead of the logging fake, to show that it keeps the mute
// state for reading.
TEST(HostHooks, MuteOnTheEnginesOwnSoundManagerReadsBack)
{
    HookHarness h(false);
    h.run("engine.muteSound = true");
    EXPECT_TRUE(h.run("engine.muteSound").toBoolean());
}

struct UserCase {
    std::optional<std::string> hookAnswer;  // no hook when empty
    bool privateServer;
    bool shouldLogIn;
    const char* userName;
};

// The hook's presence and its answer are separate facts. No hook means a private server where
// nobody needs to log in. A hook that answers with an empty name means a server whose user has yet
// to log in, and a name such as "ann" means one who already has.
TEST(HostHooks, UserNameAndLogInFollowTheUserNameHook)
{
    const std::vector<UserCase> cases = {
        {std::nullopt, true, false, ""},
        {std::string(), false, true, ""},
        {std::string("ann"), false, false, "ann"},
    };
    for (const UserCase& c : cases) {
        HookHarness h;
        if (c.hookAnswer) {
            h.engine->getUserNameFunc = [answer = *c.hookAnswer] { return answer; };
        }
        const std::string label = c.hookAnswer ? "hook '" + *c.hookAnswer + "'" : "no hook";
        EXPECT_EQ(h.run("engine.isPrivateServer").toBoolean(), c.privateServer) << label;
        EXPECT_EQ(h.run("engine.shouldLogIn").toBoolean(), c.shouldLogIn) << label;
        EXPECT_EQ(h.run("engine.userName").toString(), c.userName) << label;
    }
}

// A hook set from script must read back as the very same function object, which the === check
// needs. Setting either null or undefined removes it, and an empty hook reads as null.
TEST(HostHooks, AScriptHostSetsHooksReadsThemBackAndClearsThem)
{
    HookHarness h;
    EXPECT_TRUE(h.run("engine.hideBarFunc === null && engine.getUserNameFunc === null").toBoolean());
    h.run(R"(
        var seen = [];
        var onBar = function (v) { seen.push(v); };
        engine.hideBarFunc = onBar;
        engine.getUserNameFunc = function () { return 'bo'; };
        engine.hideBar = true;
    )");
    EXPECT_TRUE(h.run("engine.hideBarFunc === onBar && seen.length === 1 && seen[0] === true").toBoolean());
    EXPECT_EQ(h.run("engine.userName").toString(), "bo");
    EXPECT_FALSE(h.run("engine.isPrivateServer").toBoolean());
    // The hook is removed before hideBar changes, so the list of seen values must stay at one
    // entry.
    h.run("engine.hideBarFunc = null; engine.hideBar = false; engine.getUserNameFunc = undefined;");
    EXPECT_TRUE(h.run("seen.length === 1 && engine.hideBarFunc === null && engine.isPrivateServer").toBoolean());
    // A host's own hook is not a script function.
    h.engine->hideBarFunc = [](bool) {};
    EXPECT_TRUE(h.run("engine.hideBarFunc === null").toBoolean());
}

// Goes through three cases in turn. A stopped game ignores RestartGame altogether, a running one
// hands the restart to the hook, and without a hook the engine reloads the script itself.
TEST(HostHooks, RestartGameRestartsOnlyARunningGameThroughTheHookWhenSet)
{
    HookHarness h;
    int hooked = 0;
    h.engine->restartFunc = [&] { ++hooked; };
    h.run("engine.RestartGame()");
    EXPECT_EQ(hooked, 0);
    EXPECT_TRUE(h.log.empty()) << ::testing::PrintToString(h.log);

    h.engine->Run();
    ASSERT_TRUE(h.engine->running());
    h.log.clear();
    h.run("engine.RestartGame()");
    EXPECT_EQ(hooked, 1);
    EXPECT_FALSE(h.logged("script.reload running"));  // the host restarts, not the engine

    h.engine->restartFunc = nullptr;
    h.run("engine.RestartGame()");
    EXPECT_TRUE(h.logged("script.reload running"));
    EXPECT_TRUE(h.engine->running());
}

TEST(HostHooks, CleanTurnsVsyncOffThroughTheHook)
{
    HookHarness h;
    std::vector<bool> calls;
    h.engine->setVsyncEnableFunc = [&](bool v) { calls.push_back(v); };
    h.engine->SetVsyncEnable(true);
    h.engine->Clean();
    // The false comes from Clean, which switches vsync off through the hook so that the host's
    // state follows the engine's flag.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(h.engine->vsyncEnable);
}

TEST(Teardown, DisposeStopsFramesCleansWithCachesAndReleasesTheViewAndLayers)
{
    HookHarness h;
    // Taken before Dispose because only the difference counts: exactly one frame listener, the
    // engine's, must go.
    const std::size_t frameListeners = h.stage.listenerCount("enterFrame");
    h.engine->Play();
    h.run("engine.Dispose()");
    EXPECT_FALSE(h.engine->renderEnable);
    EXPECT_EQ(h.stage.listenerCount("enterFrame"), frameListeners - 1);
    EXPECT_TRUE(h.logged("sound.clearLibrary"));  // the clean cleared the caches
    EXPECT_TRUE(h.logged("camera.reset"));
    // The view and layers are released outright, so these services are null after Dispose and must
    // not be used.
    EXPECT_EQ(h.engine->services().view, nullptr);
    EXPECT_EQ(h.engine->services().overlayFrontLayers, nullptr);
    EXPECT_EQ(h.engine->services().overlayBackLayers, nullptr);
    EXPECT_EQ(h.engine->services().frontLayer1, nullptr);
    // Frames no longer reach the engine.
    h.log.clear();
    // Sends a frame after Dispose; a listener still attached would log "surface.clear" again.
    h.stage.frame(16);
    EXPECT_FALSE(h.logged("surface.clear"));
}

}  // namespace
}  // namespace torvane::testing
