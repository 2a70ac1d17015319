/*
 * Exercises the engine's clean-up, error reporting and start-up against fakes that write their
 * calls to one shared log. Most tests bring a harness engine into some state, call Clean and
 * compare the log's order or counts, or the engine's registries and settings, with what is
 * expected. The error tests look at how often the error callback runs, with which text and whether
 * the force flag is set. Tests that need an unusual start build the engine themselves from a
 * stage, a schema and services, and call OnContextCreated to take the start-up chain to its end.
 */
#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"

namespace torvane::testing {
namespace {

TEST(Clean, ReleasesWhatARunMadeInOrder)
{
    EngineHarness h;
    h.engine->Play();
    auto box = h.object("box", {Operation::clean});
    h.engine->Add3DObject(1, box, nullptr, "scene");
    // Drops what Play and Add3DObject logged, so the comparison below sees the clean alone.
    h.log.clear();
    h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    // The whole list is compared, so an extra, missing or swapped release fails. The runner stops
    // and the gizmo lets go before the box is cleaned, and the layers, camera and the rest follow.
    // With CleanCache::No there is no "sound.clearLibrary" entry.
    const Log expected = {"runner.stop",  "gizmo.detach",     "box.clean",  "front.clean",   "back.clean",
                          "camera.clean", "camera.reset",     "sound.stop", "message.clear", "physics.clear",
                          "random.reset", "joystick.release", "ads.clean",  "video.clean",   "multiplayer.clean"};
    EXPECT_EQ(h.log, expected);
}

// Sets up two groups of state and shows that Clean treats them differently: content and settings
// go back to their defaults, while play status, edit mode and the host's hooks stay. Each setting
// is first moved off its default, since otherwise its check would pass even if Clean did nothing.
// The frame rate, for example, goes from 30 back to 60.
TEST(Clean, EmptiesRegistriesAndResetsSettingsButKeepsStateAndHooks)
{
    EngineHarness h;
    h.engine->Play();
    h.engine->EnableEdit(true);
    h.engine->Add3DObject(1, h.object("box"), nullptr, "one");
    h.engine->AddEventListener("enterFrame", std::make_shared<FakeEvent>());
    h.engine->SetTimeOut(std::make_shared<FakeEvent>(), 5);
    h.engine->AddFunc("f", std::make_shared<FakeEvent>());
    // Uses the pair 10 and 3 once before the clean; the same call after it must still answer
    // false.
    h.engine->EverySeconds(10, 3);
    h.engine->forceFullScreen = true;
    h.engine->use2dHierarchy = true;
    h.engine->setup.setFrameRate(30);
    h.engine->setup.enableShadowsOnMobile = false;
    h.engine->setup.setKeepAspectRatio(false);
    h.engine->setup.setPhysicsAutoSpeed(false);
    h.engine->setup.setBackgroundColor(0xFF0000);
    h.engine->setup.setEnableVSync(true);
    bool hookKept = false;
    h.engine->onScriptError = [&](const std::string&) { hookKept = true; };

    h.engine->Clean();

    EXPECT_EQ(h.engine->registry().size(), 0u);
    EXPECT_EQ(h.engine->GetModelByName("box"), nullptr);
    EXPECT_EQ(h.engine->GetCurrentLevel(), std::nullopt);
    EXPECT_TRUE(h.engine->registry().levels().empty());
    EXPECT_EQ(h.engine->scriptEvents().listenerCount(), 0u);
    EXPECT_EQ(h.engine->scriptEvents().pendingTimeOuts(), 0u);
    EXPECT_FALSE(h.engine->forceFullScreen);
    EXPECT_FALSE(h.engine->use2dHierarchy);
    EXPECT_EQ(h.stage.frameRate(), 60);
    EXPECT_TRUE(h.engine->setup.enableShadowsOnMobile);
    EXPECT_TRUE(h.engine->setup.keepAspectRatio());
    // The default is an empty optional, neither true nor false, so "not set" is a state of its
    // own.
    EXPECT_EQ(h.engine->setup.physicsAutoSpeed(), std::nullopt);
    EXPECT_EQ(h.engine->setup.backgroundColor(), 0x000033u);
    EXPECT_FALSE(h.engine->setup.enableVSync());

    // Clean empties a running game without stopping it: status, running flag, edit mode and
    // rendering are as they were before the call.
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);
    EXPECT_TRUE(h.engine->running());
    EXPECT_TRUE(h.engine->editMode());
    EXPECT_TRUE(h.engine->renderEnable);
    EXPECT_FALSE(h.engine->EverySeconds(10, 3));
    // Raising a script error is how the test sees that the hook set before Clean is still
    // attached, because only that hook sets hookKept.
    h.engine->OnScriptError("x");
    EXPECT_TRUE(hookKept);
}

TEST(Clean, ClearsTheSoundLibraryOnlyWhenAskedToClearCaches)
{
    EngineHarness h;
    h.engine->Clean(ResetCamera::Yes, CleanCache::No);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "sound.clearLibrary"), 0);
    h.engine->Clean(ResetCamera::No, CleanCache::Yes);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "sound.clearLibrary"), 1);
    // The log is not cleared between the two calls, so the counts add up over both. The one reset
    // comes from the first call, as the second passes ResetCamera::No.
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "camera.reset"), 1);
}

// An exception from one object's clean is contained: the other object is still cleaned and the
// error callback hears nothing. This differs from a failing camera, which is reported as a forced
// error.
TEST(Clean, OneFailingObjectDoesNotStopTheCleanUp)
{
    EngineHarness h;
    auto bad = h.object("bad", {Operation::clean});
    auto good = h.object("good", {Operation::clean});
    h.fake(bad).throwOnClean = true;
    h.engine->Add3DObject(1, bad, nullptr, "scene");
    h.engine->Add3DObject(2, good, nullptr, "scene");
    h.engine->Clean();
    EXPECT_NE(std::find(h.log.begin(), h.log.end(), "good.clean"), h.log.end());
    EXPECT_TRUE(h.errors.empty());
}

// Registers two lights under one name and two fogs under one id. Lookup finds only the later of
// each pair, so a clean that walked the lookup tables would leave the earlier ones unreleased.
TEST(Clean, ReleasesEveryLightAndFogEverRegistered)
{
    EngineHarness h;
    auto first = h.engine->AddPointLight("sun");
    auto second = h.engine->AddPointLight("sun");
    auto fogA = h.engine->AddFog("mist", 1);
    auto fogB = h.engine->AddFog("mist", 1);
    EXPECT_EQ(h.engine->lights().lightByName("sun"), second);
    EXPECT_EQ(h.engine->lights().fogById(1), fogB);
    h.log.clear();
    h.engine->Clean();
    for (const auto& object : {first, second}) {
        // Exactly one entry is expected per object, so a second release fails too. This relies on
        // the two lights having different name() values; with a shared one, both entries would
        // match and the count would be 2.
        EXPECT_EQ(std::count(h.log.begin(), h.log.end(), object->name() + ".Remove"), 1) << object->name();
    }
    for (const auto& object : {fogA, fogB}) {
        EXPECT_EQ(std::count(h.log.begin(), h.log.end(), object->name() + ".dispose"), 1) << object->name();
    }
    EXPECT_EQ(h.engine->lights().lightByName("sun"), nullptr);
    EXPECT_TRUE(h.engine->lights().everyLight().empty());
}

// While a block is running, Clean returns without touching the registry. The work and the
// completion callback are put off until the block finishes.
TEST(Clean, WaitsForTheRunningBlock)
{
    EngineHarness h;
    h.engine->Add3DObject(1, h.object("box"), nullptr, "scene");
    h.runner->running = true;
    bool done = false;
    h.engine->Clean(ResetCamera::Yes, CleanCache::No, [&] { done = true; });
    EXPECT_EQ(h.engine->registry().size(), 1u);
    h.runner->finishBlock();
    EXPECT_TRUE(done);
    EXPECT_EQ(h.engine->registry().size(), 0u);
}

// Follows a failure in the clean itself. The camera throws, the error road reports it once with
// the force flag, and the hook then calls Clean again from inside that report. That inner call
// must not start another round of errors.
TEST(ErrorRoad, FailedCleanIsReportedForcedAndTheHooksCleanDoesNotRecurse)
{
    EngineHarness h;
    h.camera->throwOnClean = true;
    int hookCalls = 0;
    h.onError = [&](const std::string&, bool) {
        ++hookCalls;
        h.engine->Clean();  // what the shell's error hook does
    };
    bool done = false;
    h.engine->Clean(ResetCamera::Yes, CleanCache::No, [&] { done = true; });
    EXPECT_EQ(hookCalls, 1);
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0], "camera gone");
    EXPECT_TRUE(h.forced[0]);
    // The completion callback belongs to a successful clean, so a failed one leaves it uncalled.
    EXPECT_FALSE(done);
    // The error road's own clean is tried once; its failure goes nowhere further.
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "camera.clean"), 2);
}

// Makes start-up fail by throwing from the stage's setFrameRate. The error must arrive once and
// forced, and the Clean called from the error callback must do nothing, as start-up never
// finished.
TEST(ErrorRoad, ErrorBeforeStartUpFinishedIsReportedWithoutAClean)
{
    struct BrokenStage : FakeStage {
        void setFrameRate(double) override { throw std::runtime_error("Error: startup broke"); }
    };
    Log log;
    BrokenStage stage;
    std::vector<std::string> errors;
    EngineServices services;
    // The camera is the only service supplied, and it writes to this log, so a clean that did run
    // would show up as "camera.clean".
    services.camera = std::make_unique<FakeCamera>(&log);
    TorvaneEngine* seen = nullptr;
    TorvaneEngine engine(
        stage, "", [&] { ADD_FAILURE() << "completion after a failed start-up"; },
        [&](const std::string& message, bool force) {
            errors.push_back(message + (force ? " forced" : ""));
            seen = TorvaneEngine::GetEngine();
            seen->Clean();
        },
        std::move(services));
    // The engine can already be found through GetEngine before the context exists, which the error
    // callback above depends on.
    EXPECT_EQ(TorvaneEngine::GetEngine(), &engine);
    engine.OnContextCreated();
    // A second context event must not run the failed chain again, or errors would hold two
    // entries.
    engine.OnContextCreated();
    EXPECT_EQ(errors, (std::vector<std::string>{"Error: startup broke forced"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "camera.clean"), 0);
}

// Covers the text added to a script error and where it is sent. A node id adds that node's XML, a
// line number adds its own line, and -1 means no line.
TEST(ErrorRoad, ScriptErrorCarriesNodeAndLineAndGoesToTheScriptHookFirst)
{
    EngineHarness h;
    EXPECT_EQ(h.engine->GetScriptError("", -1), "");
    EXPECT_EQ(h.engine->GetScriptError("12", 40), "\r\n<cube id=\"12\"/>\r\nScript Line Number: 40");
    EXPECT_EQ(h.engine->GetScriptError("x1", 3), "\r\nScript Line Number: 3");
    // A numeric id without a node still adds the line break, whereas "x1", which is no number,
    // adds nothing of its own.
    EXPECT_EQ(h.engine->GetScriptError("99"), "\r\n");

    h.script->debugOn = true;
    h.engine->OnScriptError("Error: TypeError: bad thing", "12");
    ASSERT_EQ(h.errors.size(), 1u);
    // The leading "Error: TypeError: " is cut off before the node text is added.
    EXPECT_EQ(h.errors[0], "bad thing\r\n<cube id=\"12\"/>");

    std::string hooked;
    h.engine->onScriptError = [&](const std::string& text) { hooked = text; };
    h.engine->OnScriptError("Error: raw: kept", "", 5, true);
    // With the last argument true the message keeps its "Error: raw: " prefix. The script hook
    // gets the text in place of the general error callback, whose count stays at 1.
    EXPECT_EQ(hooked, "Error: raw: kept\r\nScript Line Number: 5");
    EXPECT_EQ(h.errors.size(), 1u);
}

// The harness has already been through start-up, so the extra OnContextCreated here is a second
// one. It must neither complete again nor add a second frame listener, which would run each frame
// twice.
TEST(StartUp, ChainRunsOnceAndLeavesTheEngineStopped)
{
    EngineHarness h;
    EXPECT_EQ(h.completions, 1);
    h.engine->OnContextCreated();
    EXPECT_EQ(h.completions, 1);
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Stop);
    EXPECT_FALSE(h.engine->running());
    EXPECT_EQ(h.stage.listenerCount("enterFrame"), 1u);
    EXPECT_EQ(TorvaneEngine::GetEngine(), h.engine.get());
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

// Only one of the three commands gets a prototype: "unknown" is in an object category but the
// factory cannot make it, and "set" is an action. The schema's "Cube" is looked up as "cube".
// Comparing pointers after Clean shows the prototype was kept and not made anew.
TEST(StartUp, MakesOnePrototypePerObjectCommandTheFactoryKnowsAndCleanKeepsThem)
{
    Log log;
    FakeStage stage;
    EngineServices services;
    services.factory = std::make_unique<FakeFactory>(&log);
    const char* schema = R"(<Torvane><commands>
        <command name="Cube" category="Models"/>
        <command name="unknown" category="2D Models"/>
        <command name="set" category="Actions"/>
    </commands></Torvane>)";
    TorvaneEngine engine(stage, schema, {}, {}, std::move(services));
    engine.OnContextCreated();
    ASSERT_EQ(engine.objectTypes().objectTypes().size(), 1u);
    const GameObjectPtr cube = engine.objectTypes().prototype("cube");
    ASSERT_TRUE(cube);
    engine.Clean();
    EXPECT_EQ(engine.objectTypes().prototype("cube"), cube);
}

// The schema's elements are never closed, so parsing fails. That surfaces as a forced error whose
// text mentions the command schema, and start-up does not complete.
TEST(StartUp, BrokenSchemaIsAForcedStartUpError)
{
    FakeStage stage;
    std::vector<std::string> errors;
    int completions = 0;
    TorvaneEngine engine(
        stage, "<Torvane><commands>", [&] { ++completions; },
        [&](const std::string& message, bool force) { errors.push_back(message + (force ? " forced" : "")); });
    engine.OnContextCreated();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("command schema"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("forced"), std::string::npos);
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace torvane::testing
