/*
 * Runs translated projects in a script heap against a small recording engine and checks what they
 * did, not how their text looks. Run loads the stub and then the program; code outside the queue
 * takes effect at once, while queued blocks wait until RunBlocks passes them to the real
 * CodeRunner on a hand-driven clock. Tests then read the stub's log and the program's main object
 * through Eval.
 */
#include "ScriptParserFixture.hpp"

#include <gmock/gmock.h>

#include <string>

#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "script/CodeRunner.hpp"

namespace torvane::testing {
namespace {

// A script-side stand-in for the engine's generated-code contract: factories, registries,
// listeners, time-outs and named functions. It records what the program asks for; the queue it
// receives goes to the real block runner.
constexpr const char* kStubEngine = R"(
var PlayStatus = {Stop: 0, Play: 1, Pause: 2, Running: 3};
var log = [];
function int(v) { return Math.floor(v); }
var stub = {
  running: true, playStatus: PlayStatus.Running, camera: {}, nextId: 100, funcs: {}, timeouts: [],
  GetNodeById: function(id) { return {id: id}; },
  GetObjectId: function() { return this.nextId++; },
  cube: function() {
    return {events: {}, AddEventListener: function(type, c) { this.events[type] = c; log.push('listen ' + type); },
            ApplyCenteralImpulse: function() { log.push('impulse ' + Array.prototype.join.call(arguments, ',')); }};
  },
  SetObjectGuid: function(c, guid, originalGuid) { c.model.guid = guid || originalGuid; },
  SetObjectPlayerGuid: function() {},
  Add3DObject: function(id, model, parent, level) {
    log.push('add ' + model.name + ' ' + level + (parent ? ' in ' + parent.name : ''));
  },
  AddEventListener: function(type, c) { log.push('engine listen ' + type); },
  RemoveEventListener: function() {},
  SetTimeOut: function(c, seconds) { log.push('timeout ' + seconds); this.timeouts.push(c); },
  AddFunc: function(name, c) { (this.funcs[name] = this.funcs[name] || []).push(c); },
  CallFunc: function(name, params) {
    var list = this.funcs[name] || [];
    for (var i = 0; i < list.length; i++) list[i].event(params);
  },
  EverySeconds: function() { return true; },
  key: function(name) { log.push('key ' + name); return false; },
  SetLevel: function(name) { log.push('level ' + name); },
  debug: function() {},
  CreationComplete: function(blocks, counts, byGuid) { this.blocks = blocks; this.counts = counts; this.byGuid = byGuid; }
};
var TorvaneEngine = {GetEngine: function() { return stub; }};
)";

class ScriptParserRun : public ScriptParserFixture {
protected:
    void Run(std::string_view project)
    {
        // The stub has to come first, because the program calls TorvaneEngine.GetEngine() as it
        // starts. Its playStatus is Running, not Play, so top-level objects are queued instead of
        // being made at once.
        heap.evaluate(kStubEngine, "stub");
        heap.evaluate(Translate(project), "program");
    }
    std::string Eval(std::string_view expression) { return heap.evaluate(expression, "query").toString(); }
    void RunBlocks()
    {
        // CreationComplete stored the queue, the counts and the guid table on the stub when the
        // program ended, so Run must come before this.
        const js::Value stub = heap.global().get("stub");
        runner.Load(stub.get("blocks"), stub.get("counts"), stub.get("byGuid"));
        bool complete = false;
        runner.Run([&complete] { complete = true; });
        // Each pass moves the clock by one slice and runs what is due. The limit of 100 turns a
        // runner that does not finish into a failure instead of a hang.
        for (int i = 0; i < 100 && !complete; ++i) {
            clock.advance(CodeRunner::sliceInterval);
            loop.runDue();
        }
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(complete);
    }

    js::Heap heap;
    app::ManualClock clock;
    app::EventLoop loop{clock};
    CodeRunner runner{loop};
};

TEST_F(ScriptParserRun, BlocksMakeObjectsAttachListenersAndSetTimeOuts)
{
    Run(R"(<Var id="2" var="hits" value="0"/>
<Cube id="3" guid="G3" name="box"><IfMouse id="4" eventType="Click"><Impulse id="5" y="5"/></IfMouse><Cube id="6" guid="G6" name="lid"/></Cube>
<Timeout id="7" seconds="2"><Increment id="8" var="hits" value="1"/></Timeout>
<SetLevel id="9" name="two"/>)");
    // Nothing is made before the block runner runs the queue.
    EXPECT_EQ(Eval("log.join('|')"), "");
    // The count is written into the program by the translator, so it already includes the lid,
    // which is queued only when the box's init runs. The mouse handler is not a block: box, lid,
    // time-out and level make 4.
    EXPECT_EQ(Eval("stub.counts.scene"), "4");

    RunBlocks();
    EXPECT_EQ(Eval("log.join('|')"), "add box scene|listen Click|add lid scene in box|timeout 2|level two");
    EXPECT_EQ(Eval("stub.byGuid.G6.classObj.model.name"), "lid");

    heap.evaluate("main.box.events.Click.event(); stub.timeouts[0].event()", "fire");
    // The ninth argument is null, which join prints as nothing, hence the comma at the end.
    EXPECT_EQ(Eval("log[log.length - 1]"), "impulse 0,5,0,0,0,0,1,0,");
    EXPECT_EQ(Eval("main.hits"), "1");
}

TEST_F(ScriptParserRun, VariablesInAFunctionCalledWithoutParametersAssign)
{
    Run(R"(<Var id="2" var="hits" value="0"/><Var id="3" var="last" value="0"/>
<Function id="4" name="bump" last="0"><Increment id="5" var="hits" value="1"/><Set id="6" var="last" value="9"/></Function>)");
    // With no parameters args is undefined, the instanceof test fails and the written values
    // apply: 0+1 for hits and 9 for last. The last attribute on the function makes that name its
    // own, so the result is read from main.bump.
    heap.evaluate("stub.CallFunc('bump')", "call");
    EXPECT_EQ(Eval("main.hits"), "1");
    EXPECT_EQ(Eval("main.bump.last"), "9");

    // A passed argument of the variable's name wins over the written value.
    heap.evaluate("stub.CallFunc('bump', {hits: 5, last: 3})", "call");
    // The increment adds the passed 5 in place of the written 1, so 1+5 gives 6.
    EXPECT_EQ(Eval("main.hits"), "6");
    EXPECT_EQ(Eval("main.bump.last"), "3");
}

TEST_F(ScriptParserRun, BrokenCommandsCostOnlyThemselves)
{
    // The longer raw string delimiter is needed because the value 1)" would end a plain one. The
    // empty Wait takes its child along, so hits gets 1 and not 101.
    Run(R"~(<Var id="2" var="hits" value="0"/>
<Wait id="3" seconds=""><Increment id="4" var="hits" value="100"/></Wait>
<Var id="5" var="a=b;c" value="1"/>
<Set id="6" var="note" value="1)"/>
<Level id="7"><IfKey id="8" key="it's"/></Level>
<Increment id="9" var="hits" value="1"/>)~");
    EXPECT_EQ(Eval("main.hits"), "1");
    EXPECT_EQ(Eval("main.note"), "1)");
    EXPECT_EQ(Eval("log.join('|')"), "key it's");
}

TEST_F(ScriptParserRun, ForMakesItsObjectsInEveryPass)
{
    Run(R"(<Level id="2"><For id="3" var="i" from="0" to="3"><Cube id="4" name="c"/></For></Level>)");
    // Objects inside a For skip the queue and are initialised in the pass that creates them, so
    // three entries appear without RunBlocks.
    EXPECT_EQ(Eval("log.join('|')"), "add c scene|add c scene|add c scene");
}

TEST_F(ScriptParserRun, SetArrayGrowsTheArrayToHoldTheIndex)
{
    Run(R"(<SetArray id="2" name="grid" posX="3" posY="1" value="7"/>)");
    // Index 3 needs length 3+1=4 and index 1 in the inner array needs 1+1=2.
    EXPECT_EQ(Eval("main.grid.length + ',' + main.grid[3].length + ',' + main.grid[3][1]"), "4,2,7");
}

}  // namespace
}  // namespace torvane::testing
