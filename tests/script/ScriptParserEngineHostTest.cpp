#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/IntelliSense.hpp"
#include "platform/js/Heap.hpp"
#include "script/Eval.hpp"
#include "script/ScriptParser.hpp"
#include "script/ScriptParserFakeHost.hpp"

namespace torvane {
namespace {

using ::testing::HasSubstr;

// The expression check as the engine makes it: the compiler wrapper's syntax check.
class EvalCheckedHost : public testing::FakeTranslatorHost {
public:
    explicit EvalCheckedHost(Eval& eval) : eval_(eval) {}
    bool Compiles(std::string_view program) override
    {
        try {
            eval_.checkSyntax(program);
            return true;
        } catch (const js::ScriptError&) {
            return false;
        }
    }

private:
    Eval& eval_;
};

TEST(ScriptParserEngineHost, ExpressionChecksLeaveThePackagedProgramAlone)
{
    js::Heap heap;
    Eval eval(heap);
    eval.compile("var packaged = 1;");
    const codec::Bytes packaged = eval.GetBytes();
    const std::uint64_t compiles = eval.compileCount();

    EvalCheckedHost host(eval);
    const auto schema = IntelliSense::GetSchema();
    ScriptParser parser(host, *schema);
    pugi::xml_document project;
    project.load_string(
        R"~(<Plintor id="1"><Cube id="2" name="box" width="2"/><Set id="3" var="box.x" value="math.abs(box.x-1)"/>)~"
        R"~(<Set id="4" var="y" value="box.x[1"/></Plintor>)~");
    const std::string program = parser.ParseXML(project.document_element());

    EXPECT_THAT(program, HasSubstr("engine.math.abs(main.box.x-1);"));
    EXPECT_THAT(program, HasSubstr("this.y=null;"));
    EXPECT_EQ(eval.compileCount(), compiles);
    EXPECT_EQ(eval.GetBytes(), packaged);
    EXPECT_EQ(eval.cachedSource(), "var packaged = 1;");
}

}  // namespace
}  // namespace torvane
