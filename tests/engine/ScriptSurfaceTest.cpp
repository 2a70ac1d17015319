/*
 * Checks the engine as JavaScript sees it: scripts run in a heap where `engine` is the harness's
 * engine, and results are read from the script or from the native side. Native objects reach
 * scripts through a factory and plain script objects can be registered too, so much of this is
 * about identity: a lookup must return the very object that was put in. The later tests cover
 * lifetime and failure, with native objects that vanish while registered and script code that
 * throws. Engine time is moved by hand through the stage.
 */
#include <gtest/gtest.h>

#include "engine/ScriptGameObject.hpp"
#include "engine/support/EngineHarness.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

// A native object with one numeric property, as the factories make them.
class TestCube final : public js::ScriptObject {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table()
    {
        // Built on the first call and shared by all instances. The names listed here are what a
        // script can reach; a new member needs an entry before scripts see it.
        static const js::ClassTable t = js::ClassBuilder<TestCube>("TestCube")
                                            .property("x", &TestCube::x, &TestCube::setX)
                                            .field("name", &TestCube::name)
                                            .method("clean", &TestCube::clean)
                                            .build();
        return t;
    }
    double x() const { return x_; }
    void setX(double value)
    {
        // Not-a-number is the one value unequal to itself, so it is ignored and the old value
        // stays.
        if (value == value) {
            x_ = value;
        }
    }
    void clean() override { ++cleaned; }
    std::string name;
    int cleaned = 0;

private:
    double x_ = 0;
};

// Knows the single name "cube" and returns null for others, which a script sees as `null`. `last`
// is a plain pointer to the newest cube and owns nothing: it moves on with each cube made and
// dangles once that cube is released.
struct CubeFactory : ObjectFactory {
    GameObjectPtr make(const std::string& name) override
    {
        if (name != "cube") {
            return nullptr;
        }
        auto cube = std::make_shared<TestCube>();
        last = cube.get();
        return std::make_shared<ScriptGameObject>(std::shared_ptr<js::ScriptObject>(cube));
    }
    TestCube* last = nullptr;
};

struct ScriptHarness : EngineHarness {
    ScriptHarness()
    {
        // The plain pointer has to be taken before the move, because ownership then passes to the
        // engine's services and `made` is left empty.
        auto made = std::make_unique<CubeFactory>();
        factory = made.get();
        engine->services().factory = std::move(made);
        // Must come before the next line, whose script already uses the `TorvaneEngine` global.
        TorvaneEngine::installGlobals(heap);
        heap.evaluate("var engine = TorvaneEngine.GetEngine();");
    }
    js::Value run(const std::string& source) { return heap.evaluate(source); }

    js::Heap heap;
    CubeFactory* factory = nullptr;
};

TEST(ScriptSurface, KeyAndSinFromScript)
{
    ScriptHarness h;
    EXPECT_FALSE(h.run("engine.key('Space')").toBoolean());
    h.engine->OnKeyDown(32);
    EXPECT_TRUE(h.run("engine.key('Space')").toBoolean());
    // Key names are case-sensitive: "space" is not "Space".
    EXPECT_FALSE(h.run("engine.key('space')").toBoolean());
    // Angles are in degrees. The tolerance covers the rounding of the conversion to radians.
    EXPECT_NEAR(h.run("engine.sin(90)").toNumber(), 1.0, 1e-12);
    EXPECT_NEAR(h.run("engine.cos(180)").toNumber(), -1.0, 1e-12);
}

TEST(ScriptSurface, PlayStatusGlobalMatchesTheEngineState)
{
    ScriptHarness h;
    EXPECT_TRUE(h.run("engine.playStatus === PlayStatus.Stop").toBoolean());
    h.run("engine.Play()");
    EXPECT_TRUE(h.run("engine.playStatus === PlayStatus.Play && PlayStatus.Pause === 2 && PlayStatus.Running === 3")
                    .toBoolean());
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);
    // Asking for the engine again yields the same script object, so scripts may compare it with
    // `===`.
    EXPECT_TRUE(h.run("TorvaneEngine.GetEngine() === engine").toBoolean());
}

TEST(ScriptSurface, FactoryObjectRegistersAndTweensThroughItsSetter)
{
    ScriptHarness h;
    h.run(R"(
        var done = 0;
        var c = engine.cube();
        c.name = "crate";
        engine.Add3DObject(3, c, null, "scene");
        engine.Play();
        engine.PlayAnimation(c, "x", 10, "easeOut", 1, 1, { onComplete: function () { done++; } }, false);
    )");
    ASSERT_NE(h.factory->last, nullptr);
    EXPECT_TRUE(h.run("engine.GetModelById(3) === c && engine.GetModelByName('crate') === c").toBoolean());
    h.stage.frame(500);
    // Halfway through the one second, the cubic ease-out has covered 1 - 0.5 * 0.5 * 0.5 = 0.875
    // of the distance, that is 8.75. It is read from the native cube, which proves that the tween
    // went through `setX`.
    EXPECT_NEAR(h.factory->last->x(), 10 * 0.875, 1e-9);
    h.stage.frame(500);
    // Compared exactly: the last frame must land on the target itself and not on a rounded value
    // near it. The completion function runs once.
    EXPECT_EQ(h.factory->last->x(), 10);
    EXPECT_EQ(h.run("done").toNumber(), 1);
    // This makes a second cube, so from here `factory->last` no longer points to the one held by
    // `c`. The unknown "sphere" leaves it unchanged.
    EXPECT_TRUE(h.run("engine.cube() !== c && engine.sphere() === null").toBoolean());

    EXPECT_EQ(h.factory->last->cleaned, 0);
    h.run("engine.Clean()");
    EXPECT_TRUE(h.run("engine.GetModelById(3) === null").toBoolean());
    // The clean released what the run made; the script's reference reads as released.
    EXPECT_TRUE(h.run("try { c.x; false } catch (e) { true }").toBoolean());
}

TEST(ScriptSurface, SettingsFromScript)
{
    ScriptHarness h;
    h.run("engine.setup.frameRate = 120; engine.setup.physicsAutoSpeed = false; engine.setup.hideBar = true;");
    // The frame rate is kept within bounds: 120 comes down to 60, and 10 further below goes up to
    // 30.
    EXPECT_EQ(h.stage.frameRate(), 60);
    EXPECT_EQ(h.engine->physicsAutoSpeed, false);
    EXPECT_TRUE(h.engine->hideBar());
    h.run("engine.setup.physicsAutoSpeed = null; engine.setup.frameRate = 10;");
    // The setting has three states. Null clears it to "not set", which is different from false.
    EXPECT_EQ(h.engine->physicsAutoSpeed, std::nullopt);
    EXPECT_EQ(h.stage.frameRate(), 30);
    // A project writes the setting as 0 or "false" as often as false: each turns it off.
    h.run("engine.setup.physicsAutoSpeed = 0;");
    EXPECT_EQ(h.engine->physicsAutoSpeed, false);
    // The text 'false' would count as true under the usual script rules, so the setter has to
    // treat it on its own.
    h.run("engine.setup.physicsAutoSpeed = 'false';");
    EXPECT_EQ(h.engine->physicsAutoSpeed, false);
    h.run("engine.setup.physicsAutoSpeed = 2;");
    EXPECT_EQ(h.engine->physicsAutoSpeed, true);
    EXPECT_TRUE(h.run("engine.setup.keepAspectRatio === true && engine.setup.enableShadowsOnMobile").toBoolean());
}

// The listener passes its `event` function and not the object it was registered with, so removal
// must match on the function. It happens on the second call, and the remaining frames leave the
// count at 2.
TEST(ScriptSurface, LoopListenerRemovesItselfByItsEventFunction)
{
    ScriptHarness h;
    h.run(R"(
        engine.Play();
        var loop = { n: 0, event: function () { this.n++; if (this.n == 2) engine.RemoveEventListener(this.event); } };
        engine.AddEventListener("enterFrame", loop);
        engine.AddEventListener("enterFrame", loop);
    )");
    for (int i = 0; i < 4; ++i) {
        h.stage.frame(16);
    }
    EXPECT_EQ(h.run("loop.n").toNumber(), 2);
}

TEST(ScriptSurface, TimeOutsGatesAndNamedFunctionsFromScript)
{
    ScriptHarness h;
    h.run(R"(
        engine.Play();
        var fired = 0, got = null;
        engine.SetTimeOut({ event: function () { fired++; } }, 0.5);
        engine.AddFunc("hit", { event: function (args) { got = args.power; } });
        engine.AddFunc("hit", { event: function (args) { fired += 10; } });
        engine.CallFunc("hit", { power: 7 });
    )");
    // Both receivers get the same argument object. The second adds 10 to `fired`, and the time-out
    // adds 1 after 500 ms, which gives the 11 below.
    EXPECT_EQ(h.run("got").toNumber(), 7);
    h.stage.advance(500);
    EXPECT_EQ(h.run("fired").toNumber(), 11);
    EXPECT_TRUE(h.run("engine.EverySeconds(1, 9) && !engine.EverySeconds(1, 9)").toBoolean());
}

// The registry must hand back the script's own object and not a wrapper around it. Registering
// also writes the level name onto the object and makes it the current level. Adding it twice under
// one id still leads to a single `clean` on removal.
TEST(ScriptSurface, PlainScriptObjectsKeepTheirIdentityInTheRegistry)
{
    ScriptHarness h;
    h.run(R"(
        var log = [];
        var plain = { name: "plain", guid: "G1", clean: function () { log.push("clean"); } };
        engine.Add3DObject(4, plain, null, "one");
        engine.Add3DObject(4, plain, null, "one");
    )");
    EXPECT_TRUE(h.run("engine.GetModelByGuid('G1') === plain && plain.level === 'one'").toBoolean());
    EXPECT_TRUE(h.run("engine.GetCurrentLevel() === 'one'").toBoolean());
    h.run("engine.RemoveObject(4)");
    EXPECT_TRUE(h.run("engine.GetModelByName('plain') === null && log.join() === 'clean'").toBoolean());
}

TEST(ScriptSurface, ScriptErrorInATimeOutReachesTheErrorHook)
{
    ScriptHarness h;
    h.run("engine.Play(); engine.SetTimeOut({ event: function () { null.x = 1; } }, 0);");
    h.stage.advance(0);
    ASSERT_EQ(h.errors.size(), 1u);
    // The script engine's own exception arrives as text at the same hook that native failures use,
    // so a host needs one handler for both.
    EXPECT_NE(h.errors[0].find("TypeError"), std::string::npos);
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

// `first` receives "AAAA" because nothing holds it yet, and the registration makes it taken.
// `second` therefore gets a new guid of 36 characters and keeps "AAAA" as its original. `spawned`
// is given "BBBB" explicitly and uses it, and its player guid is written to both player fields. An
// object without a `guid` member is left without one.
TEST(ScriptSurface, SetObjectGuidAvoidsARegisteredGuidAndCopiesPlayerGuids)
{
    ScriptHarness h;
    h.run(R"(
        var first = { model: { guid: "", originalGuid: "" } };
        engine.SetObjectGuid(first, null, "AAAA", false);
        engine.Add3DObject(1, first.model, null, "scene");
        var second = { model: { guid: "", originalGuid: "" } };
        engine.SetObjectGuid(second, null, "AAAA", false);
        var spawned = { model: { guid: "", playerGuid: "", originalPlayerGuid: "" } };
        engine.SetObjectGuid(spawned, "BBBB", "AAAA", true);
        engine.SetObjectPlayerGuid(spawned, "P1");
        var bare = { model: { name: "no guid member" } };
        engine.SetObjectGuid(bare, null, "AAAA", false);
    )");
    EXPECT_EQ(h.run("first.model.guid").toString(), "AAAA");
    const std::string fresh = h.run("second.model.guid").toString();
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_NE(fresh, "AAAA");
    EXPECT_EQ(h.run("second.model.originalGuid").toString(), "AAAA");
    EXPECT_EQ(h.run("spawned.model.guid + spawned.model.playerGuid + spawned.model.originalPlayerGuid").toString(),
              "BBBBP1P1");
    EXPECT_TRUE(h.run("bare.model.guid === undefined").toBoolean());
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

TEST(ScriptSurface, ReleasedNativeObjectInTheRegistryIsSkippedQuietly)
{
    ScriptHarness h;
    auto cube = std::make_unique<TestCube>();
    h.heap.defineGlobal("outside", cube->wrapper(h.heap));
    h.run("engine.Add3DObject(1, outside, null, 'scene'); engine.Play();");
    // Destroys the native object while the script global and the registry still refer to it.
    // Pausing, playing and a frame must then pass over the entry without an error, and removing it
    // by id must still work.
    cube.reset();
    h.run("engine.Pause(); engine.Play();");
    h.stage.frame(16);
    EXPECT_TRUE(h.errors.empty());
    h.run("engine.RemoveObject(1)");
    EXPECT_EQ(h.engine->registry().size(), 0u);
}

TEST(ScriptSurface, ThrowingSetterEndsOnlyItsOwnTween)
{
    ScriptHarness h;
    h.run(R"(
        engine.Play();
        var good = { x: 0 };
        var bad = {};
        Object.defineProperty(bad, "x", { get: function () { return 0; }, set: function () { throw new Error("no"); } });
        engine.PlayAnimation(bad, "x", 10, "linear", 1, 1, null, false);
        engine.PlayAnimation(good, "x", 10, "linear", 1, 1, null, false);
    )");
    h.stage.frame(500);
    h.stage.frame(500);
    EXPECT_EQ(h.run("good.x").toNumber(), 10);
    // Nothing is left on the clock: one tween ended by finishing, the other by throwing.
    EXPECT_EQ(h.engine->tweenClock().size(), 0u);
}

}  // namespace
}  // namespace torvane::testing
