/*
 * Checks that the translator's host answers name questions from engine prototypes and a class
 * table, and that translating a project leaves an already compiled program untouched. The fixture
 * builds one cube prototype, a table holding only `math`, and an `Eval` with a program in its
 * cache. One test queries the host directly; the other runs `ScriptParser` through it and compares
 * the cache before and after.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/IntelliSense.hpp"
#include "engine/ObjectTypes.hpp"
#include "engine/ScriptGameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/Heap.hpp"
#include "script/EngineTranslatorHost.hpp"
#include "script/Eval.hpp"
#include "script/ScriptParser.hpp"

namespace torvane {
namespace {

using ::testing::HasSubstr;

// Prototypes as the engine makes them (script objects from the factories), the engine's class
// table and the compiler wrapper, with a program already in its cache.
class ScriptParserEngineHost : public ::testing::Test {
protected:
    ScriptParserEngineHost()
    {
        IntelliSenseUtils queries(*schema);
        types.InitObjectTypes(queries, [this](const std::string& name) -> GameObjectPtr {
            // Cube is the only prototype, so "sphere" and "sin" serve as the unknown names.
            if (name != "cube") return nullptr;
            return std::make_shared<ScriptGameObject>(heap.evaluate("({x: 0, name: '', geometry: {width: 1}})"));
        });
        eval.compile("var packaged = 1;");
    }

    std::unique_ptr<pugi::xml_document> schema = IntelliSense::GetSchema();
    js::Heap heap;
    ObjectTypes types;
    js::ClassTable engineTable{"TorvaneEngine", nullptr, {js::ClassMember{"math", nullptr, {}, {}, {}}}};
    Eval eval{heap};
    // Declared last because members initialise in declaration order and this one takes the three
    // before it. The constructor body fills `types` only afterwards, so the host has to see later
    // changes to it.
    EngineTranslatorHost host{types, engineTable, eval};
};

TEST_F(ScriptParserEngineHost, AnswersFromPrototypesAndTheEngineTable)
{
    EXPECT_TRUE(host.IsObjectType("cube"));
    EXPECT_FALSE(host.IsObjectType("sin"));
    EXPECT_TRUE(host.TypeHasMember("cube", "x"));
    // `width` sits on the prototype's geometry, not on the object itself, so the two queries must
    // disagree.
    EXPECT_FALSE(host.TypeHasMember("cube", "width"));
    EXPECT_TRUE(host.GeometryHasMember("cube", "width"));
    EXPECT_FALSE(host.GeometryHasMember("sphere", "width"));
    EXPECT_TRUE(host.IsEngineMember("math"));
    EXPECT_FALSE(host.IsEngineMember("box"));
}

TEST_F(ScriptParserEngineHost, ExpressionChecksLeaveThePackagedProgramAlone)
{
    const codec::Bytes packaged = eval.GetBytes();
    const std::uint64_t compiles = eval.compileCount();

    ScriptParser parser(host, *schema);
    pugi::xml_document project;
    // The `~` delimiter is needed because `box.x-1)"` contains the sequence that would end a plain
    // raw string.
    project.load_string(
        R"~(<Plintor id="1"><Cube id="2" name="box" width="2"/><Set id="3" var="box.x" value="math.abs(box.x-1)"/>)~"
        R"~(<Set id="4" var="y" value="box.x[1"/></Plintor>)~");
    const std::string program = parser.ParseXML(project.document_element());

    EXPECT_THAT(program, HasSubstr("try{this.model.geometry.width=2;}"));
    EXPECT_THAT(program, HasSubstr("engine.math.abs(main.box.x-1);"));
    // `box.x[1` never closes its bracket, so null is assigned in its place and the rest of the
    // program is still generated.
    EXPECT_THAT(program, HasSubstr("this.y=null;"));
    // The count would reveal a recompile even if it produced identical bytes.
    EXPECT_EQ(eval.compileCount(), compiles);
    EXPECT_EQ(eval.GetBytes(), packaged);
    EXPECT_EQ(eval.cachedSource(), "var packaged = 1;");
}

}  // namespace
}  // namespace torvane
