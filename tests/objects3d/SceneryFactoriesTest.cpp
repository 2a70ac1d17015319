#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "engine/IntelliSense.hpp"
#include "engine/SchemaObjectCommands.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/SceneryFactories.hpp"
#include "platform/js/Heap.hpp"

using namespace torvane;

// Generated code makes each scenery object through its engine factory and assigns the
// attributes its command carries: every one of them must be a member of the class.
TEST(SceneryFactoriesTest, EveryCommandAttributeIsAMemberOfTheObjectTheFactoryMakes)
{
    torvane::testing::EngineHarness h;
    auto table = std::make_unique<FactoryTable>();
    SceneryFactories::addTo(*table);
    h.engine->services().factory = std::move(table);
    js::Heap heap;
    TorvaneEngine::installGlobals(heap);
    heap.evaluate("var engine = TorvaneEngine.GetEngine();");

    const auto commands = torvane::testing::ObjectCommandAttributes(IntelliSense::intelliSense());
    struct Case {
        const char* command;
        const char* factory;
        const char* className;
    };
    for (const Case& c : {Case{"Terrain", "terrain", "MyTerrain"}, Case{"Water", "water", "MyWater"},
                          Case{"Sprite3D", "sprite3d", "MySprite3D"}, Case{"Label3D", "label3d", "MyLabel3D"}}) {
        const GameObjectPtr object = h.engine->factory(c.factory);
        ASSERT_NE(object, nullptr) << c.factory;
        EXPECT_EQ(object->className(), c.className);
        for (const std::string& attribute : commands.at(c.command))
            EXPECT_TRUE(object->hasMember(attribute)) << c.command << "." << attribute;
        // Scripts reach the same maker under the factory's name.
        EXPECT_TRUE(heap.evaluate(std::string("engine.") + c.factory + "() !== null").toBoolean()) << c.factory;
    }
}
