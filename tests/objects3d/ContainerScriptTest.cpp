/*
 * Builds a merge group and a vehicle from script and checks the native objects behind them. SetUp
 * gives the engine its factories and the heap its engine global. The scripts then make objects by
 * factory, set their attributes, register the children under their parent and call Init last, when
 * the children are there to be merged or bound. The C++ side fetches the same objects by id.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "objects3d/ContainerFactories.hpp"
#include "objects3d/ModelFixtures.hpp"
#include "objects3d/MyMerge.hpp"
#include "objects3d/MyVehicle.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "objects3d/PrimitiveFactories.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;
using torvane::testing::PhysicsHarness;

namespace {

// The road of generated code: factories by name, attributes by name, registration under a parent.
class ContainerScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto table = std::make_unique<FactoryTable>();
        PrimitiveFactories::addTo(*table);
        ContainerFactories::addTo(*table);
        h.engine->services().factory = std::move(table);
        TorvaneEngine::installGlobals(heap);
        heap.evaluate("var engine = TorvaneEngine.GetEngine();");
    }

    PhysicsHarness h;
    // Declared after the harness and so destroyed before it: the heap goes while the engine its
    // script objects refer to still exists.
    js::Heap heap;
};

}  // namespace

TEST_F(ContainerScriptTest, ScriptBuiltMergeGroupMergesItsMembersAtInit)
{
    heap.evaluate(
        "var g = engine.merge(); g.id = 1; g.castShadowsEnable = true; engine.Add3DObject(1, g, null, '');"
        "for (var i = 0; i < 3; i++) {"
        "  var c = engine.cube(); c.id = 2 + i; c.x = i * 150; c.collision = true;"
        "  engine.Add3DObject(2 + i, c, g, '');"
        "}"
        "g.Init();");
    auto group = std::dynamic_pointer_cast<MyMerge>(h.engine->GetModelById(1));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->childList.size(), 3u);
    EXPECT_TRUE(heap.evaluate("g.isMerge").toBoolean());
    ASSERT_TRUE(group->mergedMesh());
    EXPECT_TRUE(group->mergedMesh()->castsShadows());
}

TEST_F(ContainerScriptTest, ScriptBuiltVehicleBindsItsSubModelsAndAnswersByName)
{
    // The order of the boxes matters. The vehicle's carBody and wheel numbers and each sub-model's
    // subModelNumber count through this list from 0, and the four wheels share one name, so the
    // name could not tell them apart.
    torvane::testing::serveModel(*h.engine, "car.obj",
                                 torvane::testing::objBoxes({{"body", {0, 0, 0}, {200, 60, 400}},
                                                             {"w", {0, 0, 0}, {20, 100, 100}},
                                                             {"w", {0, 0, 0}, {20, 100, 100}},
                                                             {"w", {0, 0, 0}, {20, 100, 100}},
                                                             {"w", {0, 0, 0}, {20, 100, 100}}}));
    heap.evaluate(
        "var v = engine.vehicle(); v.id = 1; v.fileName = 'car.obj'; v.carBody = 0;"
        "v.frontLeftWheel = 1; v.frontRightWheel = 2; v.rearLeftWheel = 3; v.rearRightWheel = 4;"
        "v.frontLeftWheelRadius = 40; v.collision = true; v.autoKeys = true;"
        "engine.Add3DObject(1, v, null, '');");
    h.frames(1);
    // The rows of "at" follow the part numbers: i = 1 gives the sub-model with id 3, part 1, at
    // (-90, -30, 150), which the vehicle knows as its front left wheel.
    heap.evaluate(
        "var at = [[0, 0, 0], [-90, -30, 150], [90, -30, 150], [-90, -30, -150], [90, -30, -150]];"
        "for (var i = 0; i < 5; i++) {"
        "  var s = engine.submodel(); s.id = 2 + i; s.subModelNumber = i;"
        "  s.x = at[i][0]; s.y = at[i][1]; s.z = at[i][2];"
        "  engine.Add3DObject(2 + i, s, v, '');"
        "}"
        "v.Init();");
    auto vehicle = std::dynamic_pointer_cast<MyVehicle>(h.engine->GetModelById(1));
    ASSERT_TRUE(vehicle);
    ASSERT_TRUE(vehicle->car());
    EXPECT_FLOAT_EQ(vehicle->car()->radius(0), 40);
    // The first child added is part 0, the one named as carBody, and strict equality asks for the
    // very same script object.
    EXPECT_TRUE(heap.evaluate("v.lookAtObj === v.getChildAt(0)").toBoolean());
    EXPECT_TRUE(heap.evaluate("v.autoKeys").toBoolean());
    EXPECT_EQ(heap.evaluate("v.multiPlayerProps.length").toNumber(), 36);
    // The body box is 400 deep, and the wheels, 100 deep and centred at z = 150 and -150, also end
    // at 200 and -200. The depth is therefore 400, with 1 left for rounding.
    EXPECT_GT(heap.evaluate("v.bounds.maxZ - v.bounds.minZ").toNumber(), 399);
    heap.evaluate("v.x = 300;");
    // No frame runs after the script sets x, so the setter itself must have moved the physics
    // body.
    EXPECT_NEAR(vehicle->body()->position().x, 300, 1e-3);
}
