/*
 * Checks the answers the translator host gets from a started engine: object types from the
 * prototypes, engine members from the class table, and syntax from a test compile.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/EngineTranslatorHost.hpp"
#include "engine/FactoryTable.hpp"
#include "engine/IntelliSense.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "objects3d/PrimitiveFactories.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

TEST(EngineTranslatorHostTest, AnswersFromThePrototypesTheClassTableAndATestCompile)
{
    testing::FakeStage stage;
    EngineServices services;
    auto factories = std::make_unique<FactoryTable>();
    PrimitiveFactories::addTo(*factories);
    services.factory = std::move(factories);
    TorvaneEngine engine(stage, std::string(IntelliSense::SchemaClass()), {}, {}, std::move(services));
    // The prototypes are made during start-up, so this must come before the host is asked about
    // types.
    engine.OnContextCreated();

    js::Heap heap;
    // The callback returns nothing, so only an exception from the compile can tell the host that a
    // program is broken.
    EngineTranslatorHost host(engine, [&](std::string_view program) { heap.compile(program, "check"); });

    EXPECT_TRUE(host.IsObjectType("cube"));
    EXPECT_FALSE(host.IsObjectType("if"));
    // Type names are matched in lower case, as the prototypes are stored; "if" is a command but no
    // object.
    EXPECT_FALSE(host.IsObjectType("Cube"));
    EXPECT_TRUE(host.TypeHasMember("cube", "x"));
    EXPECT_FALSE(host.TypeHasMember("cube", "noSuchMember"));
    EXPECT_FALSE(host.TypeHasMember("if", "x"));
    EXPECT_TRUE(host.IsEngineMember("CreationComplete"));
    EXPECT_TRUE(host.IsEngineMember("GetObjectId"));
    EXPECT_FALSE(host.IsEngineMember("noSuchMember"));
    EXPECT_TRUE(host.Compiles("var a = 1;"));
    EXPECT_FALSE(host.Compiles("var a = ;"));
}

}  // namespace
}  // namespace torvane
