#include "ScriptParserFixture.hpp"

#include <gmock/gmock.h>

#include <string>

namespace torvane::testing {
namespace {

using ::testing::HasSubstr;

std::string repeat(int count, std::string (*make)(int))
{
    std::string out;
    for (int i = 0; i < count; ++i) out += make(i);
    return out;
}

std::string cube(int i)
{
    return "<Cube name=\"c" + std::to_string(i) + "\" id=\"" + std::to_string(i + 10) + "\" guid=\"g" +
           std::to_string(i) + "\" x=\"" + std::to_string(i) + "\"/>";
}

std::string inner(int i) { return "<Cube name=\"i" + std::to_string(i) + "\" x=\"" + std::to_string(i) + "\"/>"; }

std::string loop(int) { return "<Loop><Increment var=\"frames\" value=\"1\"/></Loop>"; }

std::string timeout(int) { return "<TimeOut seconds=\"0.5\"><Increment var=\"fired\" value=\"1\"/></TimeOut>"; }

std::string set(int i) { return "<Set var=\"s" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>"; }

// A stand-in engine in state Play, so objects are made as the program runs, in its order.
constexpr const char* kEngine = R"(
    var PlayStatus = {Play: 1};
    var made = [], loops = [], timeouts = [], funcs = [];
    var engine = {playStatus: 1, running: true, camera: {}, CreationComplete: function() {},
        GetNodeById: function() { return null; }, GetObjectId: function() { return made.length; },
        cube: function() { var m = {}; made.push(m); return m; },
        SetObjectGuid: function() {}, SetObjectPlayerGuid: function() {},
        Add3DObject: function(id, m, parentModel) { m.parentModel = parentModel; },
        AddEventListener: function(type, o) { loops.push(o); }, SetTimeOut: function(o) { timeouts.push(o); },
        AddFunc: function(name, o) { funcs.push(o); }};
    var TorvaneEngine = {GetEngine: function() { return engine; }};)";

// Split code keeps its receiver and its function's parameters: with chunks of a few hundred
// characters (and chunks of chunks) every command still runs once, in document order.
TEST_F(ScriptParserFixture, SplitCodeRunsEveryCommandInOrderWithItsReceiver)
{
    parser.setChunkBytes(256);
    const std::string program =
        Translate("<Var var=\"frames\" value=\"0\"/><Var var=\"fired\" value=\"0\"/>" + repeat(300, cube) +
                  "<Cube name=\"outer\">" + repeat(100, inner) + repeat(40, loop) + repeat(40, timeout) + "</Cube>" +
                  "<Function name=\"f\"><If var=\"1\" eq=\"1\">" + repeat(200, set) + "</If></Function>");
    ASSERT_THAT(program, HasSubstr(";(function(_parent){"));
    ASSERT_THAT(program, HasSubstr(";(function(_parent, guid, playerGuid){"));
    ASSERT_THAT(program, HasSubstr("}).call(this,args);"));
    ASSERT_EQ(CompileError(program), "");

    js::Heap heap;
    heap.evaluate(kEngine);
    heap.evaluate(program);
    ASSERT_EQ(heap.evaluate("made.length").toNumber(), 300 + 1 + 100);
    EXPECT_EQ(heap.evaluate("made[0].name").toString(), "c0");
    EXPECT_EQ(heap.evaluate("made[299].name").toString(), "c299");
    EXPECT_EQ(heap.evaluate("made[300].name").toString(), "outer");
    EXPECT_EQ(heap.evaluate("made[400].name").toString(), "i99");
    // The inner objects' chunks ran with the outer object's class as receiver.
    EXPECT_TRUE(heap.evaluate("made[400].parentModel === made[300]").toBoolean());
    EXPECT_EQ(heap.evaluate("loops.length").toNumber(), 40);
    EXPECT_EQ(heap.evaluate("timeouts.length").toNumber(), 40);
    heap.evaluate("for (var i = 0; i < loops.length; ++i) loops[i].event(); timeouts[39].event();");
    EXPECT_EQ(heap.evaluate("main.frames").toNumber(), 40);
    EXPECT_EQ(heap.evaluate("main.fired").toNumber(), 1);
    heap.evaluate("funcs[0].event({});");
    EXPECT_EQ(heap.evaluate("funcs[0].s0").toNumber(), 0);
    EXPECT_EQ(heap.evaluate("funcs[0].s199").toNumber(), 199);
}

TEST_F(ScriptParserFixture, ACompileErrorNamesTheBlockWhoseCodeDoesNotCompile)
{
    std::string program = Translate(repeat(50, cube) +
                                    "<Cube name=\"holder\" id=\"7\"><Set id=\"8\" var=\"marker\" value=\"1\"/></Cube>");
    // Damage the first line the Set command wrote, as a compiler limit would stop there.
    const std::size_t at = program.rfind('\n', program.find("marker"));
    ASSERT_NE(at, std::string::npos);
    program.insert(at + 1, "@");
    const std::string error = CompileError(program);
    ASSERT_THAT(error, HasSubstr("(line "));
    const std::string named = parser.ExplainCompileError(error);
    EXPECT_THAT(named, HasSubstr("the code of block <Cube name=\"holder\" id=\"7\""));
    EXPECT_THAT(named, HasSubstr(", in <Set id=\"8\""));
    EXPECT_THAT(named, HasSubstr(error));
    // Code between the objects is the root's: the root is the block.
    const std::string root = parser.ExplainCompileError("RangeError: const limit (line 12)");
    EXPECT_THAT(root, HasSubstr("the code of block <Plintor id=\"1\""));
    // A message without a line of the program stays as it was.
    EXPECT_EQ(parser.ExplainCompileError("RangeError: out of memory"), "RangeError: out of memory");
}

}  // namespace
}  // namespace torvane::testing
