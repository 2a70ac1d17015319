/*
 * Drives a MyCube with pointer input, script calls and play or pause, then checks what its script
 * event objects and its animator saw. The fixture joins an engine harness, a script heap and a
 * view. addCube puts a cube into the view's scene and binds its wrapper to a script global, a
 * Counter is registered on it through AddEventListener, and tap sends the pointer through the
 * view's picking to Counter.event. The count is then read back from the script. A listener stays
 * silent until its object plays, so the pointer tests call the engine's Play before they add a
 * cube.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/ScriptGameObject.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/Fakes.hpp"
#include "objects3d/MyCube.hpp"
#include "platform/js/Heap.hpp"
#include "platform/scene3d/View.hpp"

using namespace torvane;
using torvane::testing::EngineHarness;
using torvane::testing::FakeAnimator;

namespace {

// A 200 x 200 view with the camera at the origin looking along +Z; cubes of 100 at z = 300
// cover about 35 pixels either side of the centre.
class MyMeshEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setSurfaceSize(200, 200);
        // Counter stands in for a user's event object: the cube calls its event function, and the
        // count lives in the script heap, where calls() reads it.
        heap.evaluate(
            "function Counter() { this.calls = 0; }"
            "Counter.prototype.event = function () { this.calls++; };");
    }

    std::shared_ptr<MyCube> addCube(const std::string& global, float x = 0, float z = 300)
    {
        auto cube = std::make_shared<MyCube>();
        cube->setX(x);
        cube->setZ(z);
        cube->EnableGizmo();
        // The cast hands the scene the cube's scene3d::Node side. The same cube also converts to
        // GameObject, the side used where one object is added to another.
        view.scene()->addChild(std::static_pointer_cast<scene3d::Node>(cube));
        // The script global and the returned pointer reach the same cube, so a test can change it
        // from one side and check it from the other.
        heap.defineGlobal(global, cube->wrapper(heap));
        return cube;
    }
    // A fresh script event object under `name`.
    void counter(const std::string& name) { heap.evaluate(name + " = new Counter();"); }
    double calls(const std::string& name) { return heap.evaluate(name + ".calls").toNumber(); }
    // Press and release at one point, with no move between them, which is what raises a Click.
    void tap(float x, float y)
    {
        view.pointerDown({x, y});
        view.pointerUp({x, y});
    }

    EngineHarness h;
    js::Heap heap;
    scene3d::View view;
};

}  // namespace

TEST_F(MyMeshEventsTest, TouchOnTheCubeReachesTheScriptEventObjectAndATouchBesideItDoesNot)
{
    h.engine->Play();
    auto cube = addCube("cube");
    counter("onClick");
    bool raised = false;
    cube->addPointerListener(scene3d::PointerEventType::Click, [&](const scene3d::PointerEvent& e) {
        raised = true;
        // The cube's centre is at z = 300 and half its depth is 50, so the ray from the origin
        // meets it at 250.
        EXPECT_NEAR(e.scenePosition.z, 250, 1e-2);  // the front face
    });
    heap.evaluate("cube.AddEventListener('Click', onClick);");

    tap(100, 100);
    EXPECT_TRUE(raised);
    EXPECT_EQ(calls("onClick"), 1);
    // 60 pixels right of the centre, then 80 above it: both lie outside the cube's 35.
    tap(160, 100);
    tap(100, 20);
    EXPECT_EQ(calls("onClick"), 1);
}

TEST_F(MyMeshEventsTest, NearerOfTwoCubesInLineIsHit)
{
    h.engine->Play();
    // Both cubes lie on the ray through the centre pixel, with front faces at z = 250 and z = 550.
    // Separate counters show which one took the click and that it was not passed on to the other.
    addCube("nearCube", 0, 300);
    addCube("farCube", 0, 600);
    counter("nearClick");
    counter("farClick");
    heap.evaluate("nearCube.AddEventListener('Click', nearClick); farCube.AddEventListener('Click', farClick);");
    tap(100, 100);
    EXPECT_EQ(calls("nearClick"), 1);
    EXPECT_EQ(calls("farClick"), 0);
}

TEST_F(MyMeshEventsTest, OverAndOutFollowThePointerAcrossTheCube)
{
    h.engine->Play();
    addCube("cube");
    counter("over");
    counter("out");
    heap.evaluate("cube.AddEventListener('Mouse Over', over); cube.AddEventListener('Mouse Out', out);");
    // 90 pixels left of the centre, so the pointer starts off the cube and the next move is a real
    // entry.
    view.pointerMove({10, 100});
    EXPECT_EQ(calls("over"), 0);
    view.pointerMove({100, 100});
    view.pointerMove({105, 100});  // still over: no second over
    EXPECT_EQ(calls("over"), 1);
    EXPECT_EQ(calls("out"), 0);
    view.pointerMove({190, 100});
    EXPECT_EQ(calls("out"), 1);
}

TEST_F(MyMeshEventsTest, OneRegistrationPerEventFunctionAndOnlyForKnownNames)
{
    h.engine->Play();
    auto cube = addCube("cube");
    counter("handler");
    // One registration survives out of four. The second call reuses an object that is already
    // registered, 'click' differs in case from the known name, and {} has no event function.
    heap.evaluate(
        "cube.AddEventListener('Click', handler); cube.AddEventListener('Mouse Down', handler);"
        "cube.AddEventListener('click', new Counter()); cube.AddEventListener('Click', {});");
    EXPECT_EQ(cube->eventCount(), 1u);
    tap(100, 100);
    EXPECT_EQ(calls("handler"), 1);  // as "Click" only, not also on the press
}

TEST_F(MyMeshEventsTest, TouchBeginAndMouseDownBothFireOnOnePress)
{
    h.engine->Play();
    addCube("cube");
    counter("begin");
    counter("down");
    heap.evaluate("cube.AddEventListener('Touch Begin', begin); cube.AddEventListener('Mouse Down', down);");
    // No release follows, so both calls come from the press alone.
    view.pointerDown({100, 100});
    EXPECT_EQ(calls("begin"), 1);
    EXPECT_EQ(calls("down"), 1);
}

TEST_F(MyMeshEventsTest, ListenerAddedWhilePausedWaitsForPlayAndPauseDetaches)
{
    h.engine->Play();
    h.engine->Pause();
    auto cube = addCube("cube");
    counter("onClick");
    heap.evaluate("cube.AddEventListener('Click', onClick);");
    tap(100, 100);
    EXPECT_EQ(calls("onClick"), 0);
    // Playing the cube itself attaches its listener, though the engine is still paused.
    cube->Play();
    tap(100, 100);
    EXPECT_EQ(calls("onClick"), 1);
    cube->Pause();
    tap(100, 100);
    EXPECT_EQ(calls("onClick"), 1);
    // The engine's pause stops every registered object.
    cube->Play();
    h.engine->Add3DObject(7, cube, nullptr, "");
    // The engine has not been played since its first Pause, so this call must reach the registered
    // objects even when the engine is already paused.
    h.engine->Pause();
    tap(100, 100);
    EXPECT_EQ(calls("onClick"), 1);
}

TEST_F(MyMeshEventsTest, NonRepeatingListenerFiresOnceAndIsGoneForGood)
{
    h.engine->Play();
    auto cube = addCube("cube");
    counter("once");
    // The third argument turns repeating off.
    heap.evaluate("cube.AddEventListener('Click', once, false);");
    tap(100, 100);
    tap(100, 100);
    EXPECT_EQ(calls("once"), 1);
    EXPECT_EQ(cube->eventCount(), 0u);
    // Play attaches the listeners an object still holds, so this round trip would bring the
    // listener back if it had only been detached and not dropped.
    cube->Pause();
    cube->Play();
    tap(100, 100);
    EXPECT_EQ(calls("once"), 1);
}

TEST_F(MyMeshEventsTest, ScriptErrorInAnEventReachesTheCaller)
{
    h.engine->Play();
    addCube("cube");
    heap.evaluate("cube.AddEventListener('Click', { event: function () { throw new Error('boom'); } });");
    // The press stays outside EXPECT_THROW because Click is raised on the release, and that is
    // where the script's error must come out of the view.
    view.pointerDown({100, 100});
    EXPECT_THROW(view.pointerUp({100, 100}), js::ScriptError);
}

TEST_F(MyMeshEventsTest, RemoveMarksTheObjectAndReleasesIt)
{
    h.engine->Play();
    auto cube = addCube("cube");
    h.engine->Add3DObject(4, cube, nullptr, "");
    // The cube carries the same id as its registry entry before the script calls Remove. The local
    // pointer keeps the cube alive, so its flags can be read afterwards.
    cube->setId(4);
    heap.evaluate("cube.Remove();");
    EXPECT_TRUE(cube->isDeleted);
    EXPECT_TRUE(cube->isDirty);
    EXPECT_EQ(h.engine->GetModelById(4), nullptr);
    EXPECT_EQ(cube->parent(), nullptr);  // out of the scene, so no longer picked
}

TEST_F(MyMeshEventsTest, PlayAnimationPicksTheFirstStateContainingTheName)
{
    MyCube cube;
    // The order of the states matters: "walk" is contained in "walk_fast", which comes first and
    // so wins over the exact match behind it.
    auto animator = std::make_shared<FakeAnimator>(std::vector<std::string>{"walk_fast", "walk", "run"});
    cube.setMeshAnimator(animator);
    cube.setProperty("PlayAnimation", "walk");  // not running: stored nothing, played nothing
    EXPECT_TRUE(animator->plays.empty());

    h.engine->Play();
    cube.setProperty("AnimationSpeed", 2);
    cube.setProperty("PlayAnimation", "walk");
    EXPECT_EQ(cube.animationName, "walk_fast");
    EXPECT_EQ(animator->speed, 2);
    cube.setProperty("PlayAnimation", "fast");  // part of the current name: keeps playing
    cube.setProperty("PlayAnimation", "run");
    cube.setProperty("PlayAnimation", "jump");  // no such state: stored, nothing played
    EXPECT_EQ(animator->plays, (std::vector<std::string>{"walk_fast", "run"}));
    EXPECT_EQ(cube.animationName, "jump");
}

TEST_F(MyMeshEventsTest, PlayAfterPauseRestartsTheCurrentAnimation)
{
    h.engine->Play();
    MyCube cube;
    auto animator = std::make_shared<FakeAnimator>(std::vector<std::string>{"idle"});
    cube.setMeshAnimator(animator);
    cube.setProperty("PlayAnimation", "idle");
    // Stop halts the animator but keeps the animation's name, so Play can start "idle" again and
    // the list of plays grows to two.
    cube.Stop();
    EXPECT_EQ(animator->stops, 1);
    cube.Play();
    EXPECT_EQ(animator->plays, (std::vector<std::string>{"idle", "idle"}));
}

TEST_F(MyMeshEventsTest, PlayerGuidComesFromTheNearestPartThatHasOne)
{
    auto model = std::make_shared<MyCube>();
    auto part = std::make_shared<MyCube>();
    model->addChild(std::static_pointer_cast<GameObject>(part));
    model->setProperty("playerGuid", "P-1");
    // The part has no guid of its own yet, so the value comes from its parent. Once set, its own
    // value hides the parent's.
    EXPECT_EQ(part->getProperty("playerGuid").toString(), "P-1");
    part->setProperty("playerGuid", "P-2");
    EXPECT_EQ(part->getProperty("playerGuid").toString(), "P-2");
}

TEST_F(MyMeshEventsTest, EngineReachesTheMeshThroughItsScriptMembers)
{
    auto parent = addCube("parentCube");
    auto child = addCube("childCube", 500);
    // ScriptGameObject sees just the cube's script wrapper, so every call on it below has to work
    // through members the script side offers.
    ScriptGameObject seen(parent->wrapper(heap));
    EXPECT_EQ(seen.className(), "MyCube");
    EXPECT_TRUE(seen.has(Operation::Init));
    EXPECT_FALSE(seen.has(Operation::AddToScene));
    ASSERT_TRUE(seen.canHoldChildren());
    seen.addChild(std::make_shared<ScriptGameObject>(child->wrapper(heap)));
    // The child was in the scene directly. Adding it through the script moves the native object
    // too, not just a script-side list.
    EXPECT_EQ(child->parent(), parent.get());
    ASSERT_EQ(seen.children().size(), 1u);
    EXPECT_EQ(seen.children()[0]->className(), "MyCube");

    parent->setProperty("scaleX", 2);
    const auto extents = seen.scaledExtents();
    ASSERT_TRUE(extents);
    // Half the width of 100 times scaleX 2 gives 100, while y keeps its scale of 1 and stays at
    // -50. The child at x = 500 does not widen the result.
    EXPECT_EQ(extents->max.x, 100);
    EXPECT_EQ(extents->min.y, -50);

    // A second, temporary view of the same wrapper is enough to detach the child, since the parent
    // link is held by the object and not by the ScriptGameObject.
    ScriptGameObject(child->wrapper(heap)).detachFromParent();
    EXPECT_EQ(child->parent(), nullptr);
}
