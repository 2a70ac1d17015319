#include <memory>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/PrimitiveFactories.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;

// The road of generated code: the engine factory makes the object, the script sets its
// attributes and registers it, and the registry holds the very object the factory made.
TEST(EngineFactoriesTest, ScriptMadeCubeIsRegisteredAsItself)
{
    torvane::testing::EngineHarness h;
    auto table = std::make_unique<FactoryTable>();
    PrimitiveFactories::addTo(*table);
    h.engine->services().factory = std::move(table);
    js::Heap heap;
    TorvaneEngine::installGlobals(heap);
    heap.evaluate(
        "var engine = TorvaneEngine.GetEngine();"
        "var box = engine.cube(); box.name = 'box'; box.id = 5; box.width = 40; box.x = 7;"
        "engine.Add3DObject(5, box, null, '');"
        "box.name = 'crate';");
    auto cube = std::dynamic_pointer_cast<MyCube>(h.engine->GetModelById(5));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->myGeometry->width(), 40);
    EXPECT_EQ(cube->x(), 7);
    EXPECT_EQ(h.engine->GetModelByName("crate"), cube);
    EXPECT_EQ(h.engine->GetModelByName("box"), nullptr);
    EXPECT_TRUE(heap.evaluate("engine.GetModelByName('crate') === box").toBoolean());

    heap.evaluate("box.Remove();");
    EXPECT_EQ(h.engine->GetModelById(5), nullptr);
    EXPECT_TRUE(cube->isDeleted);
}
