/*
 * Registers fake objects with an engine and checks how they are found, renamed, moved between
 * levels and removed. Objects are entered under id, name and guid, and the first holder of a key
 * keeps it, so removal and renaming must check whose entry they touch. The first object registered
 * with a level name makes that level current, which decides whether later objects enter the scene
 * or wait detached. The fakes log their calls, and several tests compare the order. 2D objects go
 * to an OverlayRegistry instead, played here by FakeLayer.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/support/EngineHarness.hpp"

namespace torvane::testing {
namespace {

TEST(ObjectRegistry, FirstRegistrationUnderIdNameAndGuidWins)
{
    EngineHarness h;
    auto first = h.object("box");
    auto second = h.object("box");
    h.fake(first).guid_ = "G";
    h.fake(second).guid_ = "G";
    h.engine->Add3DObject(1, first, nullptr, "scene");
    h.engine->Add3DObject(1, second, nullptr, "scene");
    EXPECT_EQ(h.engine->GetModelById(1), first);
    EXPECT_EQ(h.engine->GetModelByName("box"), first);
    EXPECT_EQ(h.engine->GetModelByGuid("G"), first);
    EXPECT_EQ(h.engine->GetModelByName("Box"), nullptr);
}

TEST(ObjectRegistry, RemoveObjectKeepsAnotherObjectsName)
{
    EngineHarness h;
    auto first = h.object("box");
    auto second = h.object("box", {Operation::clean});
    h.fake(first).guid_ = "G";
    h.fake(second).guid_ = "G";
    h.engine->Add3DObject(1, first, nullptr, "scene");
    h.engine->Add3DObject(2, second, nullptr, "scene");
    // The second object shares its name and guid with the first, but those entries point to the
    // first, so only the entry for id 2 may go.
    h.engine->RemoveObject(2);
    EXPECT_EQ(h.engine->GetModelByName("box"), first);
    EXPECT_EQ(h.engine->GetModelByGuid("G"), first);
    EXPECT_EQ(h.engine->GetModelById(2), nullptr);
    EXPECT_EQ(h.log.back(), "box.clean");
}

TEST(ObjectRegistry, RemoveObjectTakesChildrenWithIdsAndPrefersCleanOverDispose)
{
    EngineHarness h;
    auto parent = h.object("parent", {Operation::clean, Operation::dispose});
    auto child = h.object("child", {Operation::dispose});
    auto anonymous = h.object("anonymous", {Operation::dispose});
    h.fake(parent).holdsChildren = true;
    h.fake(child).id_ = 7;
    h.engine->Add3DObject(1, parent, nullptr, "scene");
    h.engine->Add3DObject(7, child, parent.get(), "scene");
    // This child gets no id and bypasses registration, so removing the parent must log no dispose
    // for it.
    h.fake(parent).children_.push_back(anonymous);
    h.log.clear();

    // Id 0 and an id that nobody holds are ignored.
    h.engine->RemoveObject(0);
    h.engine->RemoveObject(99);
    EXPECT_TRUE(h.log.empty());

    h.engine->RemoveObject(1);
    // Children go before their parent, and each object gets one closing call: the parent offers
    // both operations and gets clean, while the child has only dispose to offer.
    EXPECT_EQ(h.log, (Log{"child.dispose", "parent.clean"}));
    EXPECT_EQ(h.engine->GetModelById(7), nullptr);
    EXPECT_EQ(h.engine->GetModelByName("child"), nullptr);
}

TEST(ObjectRegistry, ChildObjectsAreRegisteredButStayOutOfLevelMaps)
{
    EngineHarness h;
    auto parent = h.object("parent");
    h.fake(parent).holdsChildren = true;
    auto child = h.object("child");
    h.engine->Add3DObject(1, parent, nullptr, "scene");
    h.engine->Add3DObject(2, child, parent.get(), "scene");
    EXPECT_EQ(h.engine->GetModelByName("child"), child);
    // A child is reached through its parent's list, so neither the level's map nor the view's
    // scene may hold it as well, although the lookup by name still finds it.
    EXPECT_FALSE(h.engine->registry().levels().find("scene")->contains(2));
    EXPECT_EQ(h.fake(parent).children_.size(), 1u);
    EXPECT_FALSE(h.view->scene.contains(child.get()));
}

TEST(ObjectRegistry, ChangeObjectNameDropsOnlyItsOwnEntryAndTakesOnlyAFreeName)
{
    EngineHarness h;
    auto a = h.object("a");
    auto b = h.object("b");
    h.engine->Add3DObject(1, a, nullptr, "scene");
    h.engine->Add3DObject(2, b, nullptr, "scene");
    // The new name already belongs to b, so a loses its old entry and gets no other.
    h.engine->ChangeObjectName(a, "a", "b");
    EXPECT_EQ(h.engine->GetModelByName("a"), nullptr);
    EXPECT_EQ(h.engine->GetModelByName("b"), b);
    // The old name passed here is b's entry. It does not point to a, so it must stay, while the
    // free name "c" goes to a.
    h.engine->ChangeObjectName(a, "b", "c");
    EXPECT_EQ(h.engine->GetModelByName("b"), b);
    EXPECT_EQ(h.engine->GetModelByName("c"), a);
}

TEST(ObjectRegistry, GetModelByIdFallsBackToLightsThenFrontThenBackLayers)
{
    EngineHarness h;
    auto mesh = h.object("mesh");
    auto frontButton = h.object("frontButton");
    auto backButton = h.object("backButton");
    // The ids overlap on purpose. Id 3 is a mesh and also sits on both layers, and id 5 is a light
    // and also sits on the front layer, so those lookups show that registered objects and lights
    // win. Ids 0 and 4 are each on one layer only, and 0 is a valid id there.
    h.front->objects[0] = frontButton;
    h.front->objects[3] = frontButton;
    h.back->objects[3] = backButton;
    h.back->objects[4] = backButton;
    h.engine->Add3DObject(3, mesh, nullptr, "scene");
    auto light = h.engine->AddPointLight("sun", 5);
    h.front->objects[5] = frontButton;

    EXPECT_EQ(h.engine->GetModelById(3), mesh);
    EXPECT_EQ(h.engine->GetModelById(5), light);
    EXPECT_EQ(h.engine->GetModelById(0), frontButton);
    EXPECT_EQ(h.engine->GetModelById(4), backButton);
    EXPECT_EQ(h.engine->GetModelById(6), nullptr);
}

TEST(ObjectRegistry, CameraIsFoundByItsExactName)
{
    EngineHarness h;
    auto camera = h.object("cam");
    h.engine->services().cameraObject = camera;
    // The camera is taken from the services and answers to "Camera", not to the name "cam" it was
    // made with.
    EXPECT_EQ(h.engine->GetModelByName("Camera"), camera);
    EXPECT_EQ(h.engine->GetModelByName("camera"), nullptr);
}

TEST(Levels, FirstSceneRegistrationMakesSceneCurrentAndIncrementGoesToFirstNamedLevel)
{
    EngineHarness h;
    // The seeded names give the order of levels. "scene" is not among them, so the step from it
    // goes to "one", and the step past "two" wraps round to "one".
    h.engine->SeedLevels({"one", "two"});
    h.engine->Add3DObject(1, h.object("floor"), nullptr, "scene");
    EXPECT_EQ(h.engine->GetCurrentLevel(), "scene");
    h.engine->IncrementLevel();
    EXPECT_EQ(h.engine->GetCurrentLevel(), "one");
    h.engine->IncrementLevel();
    EXPECT_EQ(h.engine->GetCurrentLevel(), "two");
    h.engine->IncrementLevel();
    EXPECT_EQ(h.engine->GetCurrentLevel(), "one");
}

TEST(Levels, EmptyLevelGoesToSceneWithoutMakingItCurrent)
{
    EngineHarness h;
    h.engine->Add3DObject(1, h.object("floor"), nullptr, "");
    // An object without a level name is filed under "scene" but leaves the current level unset,
    // whereas naming "scene" outright would set it.
    EXPECT_EQ(h.engine->GetCurrentLevel(), std::nullopt);
    EXPECT_EQ(h.fake(h.engine->GetModelById(1)).level_, "scene");
}

TEST(Levels, ObjectOfAnotherLevelIsDetachedAndKeptOutOfTheScene)
{
    EngineHarness h;
    auto here = h.object("here");
    auto there = h.object("there");
    h.fake(here).body = true;
    h.fake(there).body = true;
    h.engine->Add3DObject(1, here, nullptr, "one");
    h.engine->Add3DObject(2, there, nullptr, "two");
    EXPECT_TRUE(h.view->scene.contains(here.get()));
    EXPECT_FALSE(h.view->scene.contains(there.get()));
    // The first object made "one" the current level, so this one is detached and logs neither a
    // physics nor a scene entry, yet it can still be found by name.
    EXPECT_TRUE(h.fake(there).detached);
    EXPECT_EQ(h.log, (Log{"physics.add here", "scene.add here"}));
    EXPECT_EQ(h.engine->GetModelByName("there"), there);
}

TEST(Levels, SetLevelRunsTheLevelsBlocksThenSwapsObjectsAndPlaysAgain)
{
    EngineHarness h;
    // With code to run for the level, SetLevel has to wait for the runner's levelDone; without any
    // it completes at once, as the next test shows.
    h.runner->code = true;
    auto one = h.object("one", {Operation::Init, Operation::Play, Operation::Stop});
    auto two = h.object("two", {Operation::Init, Operation::Play, Operation::Stop, Operation::Pause});
    h.engine->Add3DObject(1, one, nullptr, "one");
    h.engine->Add3DObject(2, two, nullptr, "two");
    h.engine->Play();
    h.log.clear();
    int completed = 0;
    h.engine->SetLevel("two", [&] { ++completed; });
    // Until levelDone is called the engine stays paused and the caller's completion is held back.
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Pause);
    EXPECT_EQ(completed, 0);
    ASSERT_TRUE(h.runner->levelDone);
    h.log.clear();
    h.runner->levelDone();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(h.engine->playStatus(), PlayStatus::Play);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "scene.remove one"), 1);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "scene.add two"), 1);
    // Gives a line's position in the log. The new level's object must enter the scene before its
    // Init, and Init must come before Play.
    auto at = [&](const std::string& line) { return std::find(h.log.begin(), h.log.end(), line) - h.log.begin(); };
    EXPECT_LT(at("scene.add two"), at("two.Init"));
    EXPECT_LT(at("two.Init"), at("two.Play"));
}

TEST(Levels, SetLevelToTheCurrentLevelOrWithoutCodeOnlyCompletes)
{
    EngineHarness h;
    h.engine->Add3DObject(1, h.object("floor"), nullptr, "one");
    int completed = 0;
    // "one" is already current, so there is nothing to change. "two" has no code, so it becomes
    // current at once and the runner is not started.
    h.engine->SetLevel("one", [&] { ++completed; });
    h.engine->SetLevel("two", [&] { ++completed; });
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(h.engine->GetCurrentLevel(), "two");
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "runner.run two"), 0);
}

TEST(Levels, GetLevelReadsTheNearestLevelAncestor)
{
    pugi::xml_document doc;
    // The level element is recognised in upper and lower case. One without a name attribute counts
    // as "scene", and so does a node with no level above it.
    doc.load_string(R"(<Plintor><LEVEL name="one"><cube/></LEVEL><level><sphere/></level><cone/></Plintor>)");
    const auto root = doc.child("Plintor");
    EXPECT_EQ(TorvaneEngine::GetLevel(root.child("LEVEL").child("cube")), "one");
    EXPECT_EQ(TorvaneEngine::GetLevel(root.child("level").child("sphere")), "scene");
    EXPECT_EQ(TorvaneEngine::GetLevel(root.child("cone")), "scene");
}

// An OverlayRegistry in memory, with one map by id and one by name. A later add takes over a key,
// unlike the engine's own registry, where the first holder wins. It also remembers the parent from
// the last add, so a test can see what the engine passed on.
struct FakeLayer : OverlayRegistry {
    void add(int id, const GameObjectPtr& object, const std::string& name, GameObject* parent) override
    {
        byId[id] = object;
        byName[name] = object;
        lastParent = parent;
    }
    void remove(int id, const std::string& name, const GameObject& object) override
    {
        // The entry goes only if it points to this very object, so a removal cannot drop another
        // object that has taken over the id.
        if (byId[id].get() == &object) {
            byId.erase(id);
        }
        if (byName[name].get() == &object) {
            byName.erase(name);
        }
    }
    GameObjectPtr get(int id) const override { return byId.contains(id) ? byId.at(id) : nullptr; }
    GameObjectPtr getByName(const std::string& name) const override
    {
        return byName.contains(name) ? byName.at(name) : nullptr;
    }
    std::map<int, GameObjectPtr> byId;
    std::map<std::string, GameObjectPtr> byName;
    GameObject* lastParent = nullptr;
};

TEST(Objects2D, ParentIsKeptOnlyWithTheHierarchyAndRemovalHidesAndRemoves)
{
    EngineHarness h;
    FakeLayer layer;
    auto parent = h.object("panel");
    auto label = h.object("label", {Operation::Remove, Operation::dispose});
    h.fake(label).id_ = 4;
    // Remove2DObject receives only the object, so the id and the layer have to be readable from
    // the object itself.
    h.fake(label).layer_ = &layer;
    h.engine->Add2DObject(4, label, &layer, parent.get());
    // With the hierarchy off, the engine passes a null parent to the layer even though the caller
    // gave one.
    EXPECT_EQ(layer.lastParent, nullptr);
    h.engine->use2dHierarchy = true;
    h.engine->Add2DObject(4, label, &layer, parent.get());
    EXPECT_EQ(layer.lastParent, parent.get());
    EXPECT_EQ(h.engine->Get2DObject(4, layer), label);

    h.engine->Remove2DObject(label);
    EXPECT_EQ(h.engine->Get2DObject(4, layer), nullptr);
    EXPECT_FALSE(h.fake(label).visible);
    // The label offers both Remove and dispose, but only Remove may be called here.
    EXPECT_EQ(h.log, (Log{"label.Remove"}));
}

}  // namespace
}  // namespace torvane::testing
