/*
 * Pins down the text the translator writes for small XML projects and checks that it compiles; the
 * programs are not run here. Tables of rows, each row a named test, cover statement templates,
 * attribute values, name lookup and commands that must be dropped without harming the rest. Tests
 * of whole programs load a project and translate it, while the value and scope tests only load one
 * and call the parser's value rules on a node found by id. A fresh fixture serves each test, so
 * state carried from one translation to the next shows only where a single test translates twice.
 */
#include "ScriptParserFixture.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace torvane::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(ScriptParserFixture, EmptyProjectGivesTheBareFrame)
{
    // The comparison covers the whole text, so a change to any line of the frame fails here even
    // if the table tests below, which look for fragments, still pass. With no blocks to count,
    // blockNum stays an empty object, and the catch body is empty because debug is off.
    EXPECT_EQ(Translate(""), R"(_scriptLineNumber = -1;
engine = TorvaneEngine.GetEngine();
engine.camera.autoMaxDistance = true;
if (engine.playStatus != PlayStatus.Play) {
codeBlocks = new Object();
codeBlocks.length = 0;
codeBlocksByGuid = new Object();
}
main = new Object();
main.init = function(_parent){
this.parent = _parent;
try {
engine.use2dHierarchy = false;
}
catch(error) {
}
}
main.init(this);
if (engine.playStatus != PlayStatus.Play) {
blockNum = new Object();
engine.CreationComplete(this.codeBlocks, blockNum, this.codeBlocksByGuid);
} else {
engine.CreationComplete();
}
)");
}

struct PiecesCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    // Children of the root element; the fixture adds the root itself with id 1.
    const char* project;
    std::vector<std::string> pieces;  // each must stand in the program as written
};

class GeneratedPieces : public ScriptParserFixture, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(GeneratedPieces, ProgramHoldsThePiecesAndCompiles)
{
    const std::string program = Translate(GetParam().project);
    // A piece of several lines fixes their order and the line breaks between them. The order of
    // separate pieces is not checked, so lines that must follow each other belong in one piece.
    for (const std::string& piece : GetParam().pieces) EXPECT_THAT(program, HasSubstr(piece));
    // Fragments can be right while the braces around them do not match, so the program is compiled
    // as a whole. Compiling needs no engine object, and the text is printed only on failure.
    EXPECT_EQ(CompileError(program), "") << program;
}

// The names and numbers expected here follow from each row. Unnamed lights become light1 and
// light2; the unnamed function uses function1 for AddFunc and function2 for its object. 12.50 is
// written as 12.5 and 0xff0000 as 16711680, while y="abc" and visible="true" both give 0.
// Attributes come out in schema order, so width precedes x although the row has them the other way
// round. A step of -1 turns the test into i>0 and the update into i-=1; the step x becomes NaN,
// which still compiles. The Else branch is written last although it stands first in its If.
const PiecesCase kPieces[] = {
    {"Hierarchy", "", {"engine.use2dHierarchy = false;"}},
    {"ObjectClassAssignsInSchemaOrder",
     R"(<Cube id="2" guid="G1" name="box" x="12.50" width="3" texture="Brick" visible="true" y="abc"/>)",
     {R"(try {
this.box = new Object();
this.box.id = '2';
this.box.level = 'scene';
this.box.init = function(_parent, guid, playerGuid){
this.parent = _parent;
originalGuid = 'G1';
this.xmlNode = engine.GetNodeById(2);
this.model = engine.cube();
this.model.name = 'box';
this.model.id = (engine.running ? engine.GetObjectId() : '2');
this.model.xmlNode = this.xmlNode;
if ('EnableGizmo' in this.model)
  this.model.EnableGizmo();
if ('parentModel' in this.model)
  this.model.parentModel = _parent.model;
engine.SetObjectGuid(this, guid, originalGuid, false);
engine.SetObjectPlayerGuid(this, playerGuid);
main.box = this.model;
try{this.model.name='box';} catch(error) {}
try{this.model.geometry.width=3;} catch(error) {}
try{this.model.x=12.5;} catch(error) {}
try{this.model.y=0;} catch(error) {}
try{this.model.texture='Brick';} catch(error) {}
try{this.model.visible=0;} catch(error) {}
engine.Add3DObject(this.model.id ,this.model, _parent.model, this.level);
}
if (engine.playStatus != PlayStatus.Play && 0==0) {
if (!(this.box.level in codeBlocks)) codeBlocks[this.box.level] = new Array();
codeBlocks[this.box.level].push([this.box, this]);
codeBlocks.length++;
codeBlocksByGuid['G1'] = {parent: this, classObj: this.box};
} else {
this.box.init(this);
}
}
catch(error) {
}
)",
      "blockNum['scene'] = 1;"}},
    {"TwoDObjectRegistersOnTheScriptLayer",
     R"(<Label id="2" name="score" text="0"/>)",
     {"originalGuid = null;", "this.model = engine.label();",
      "engine.Add2DObject(this.model.id ,this.model, engine.frontLayer1, _parent.model);"}},
    {"TopLevelReadyCommandIsQueued",
     R"(<SetLevel id="2" name="two"/>)",
     {R"(try {
this.two = new Object();
this.two.id = '2';
this.two.level = 'scene';
this.two.preInit = function(_parent){
this.parent = _parent;
}
this.two.init = function(){
if (engine.running) engine.SetLevel('two');
}
this.two.preInit(this);
if (!(this.two.level in codeBlocks)) codeBlocks[this.two.level] = new Array();
codeBlocks[this.two.level].push([this.two, this]);
codeBlocks.length++;
}
catch(error) {
}
)",
      "blockNum['scene'] = 1;"}},
    {"MouseEventOnTheEnclosingObject",
     R"(<Cube id="2" name="box"><IfMouse id="3" eventType="Click"><Impulse id="4" y="5"/></IfMouse></Cube>)",
     {R"(try {
this.ifmouse1 = new Object();
this.ifmouse1.init = function(_parent){
this.parent = _parent;
this.parent.model.AddEventListener("Click",this);
}
this.ifmouse1.event = function(){
try {
if (engine.running) {
this.parent.model.ApplyCenteralImpulse(0,5,0,0,0,0,1,0,null);
}
}
catch(error) {
}
}
this.ifmouse1.init(this);
}
catch(error) {
}
)"}},
    {"IfElseIfElseBranchesFollowTheBlock",
     R"(<Var id="2" var="score" value="3"/><Level id="3" name="one"><If id="4" var="score" gt="5" ls="0"><Else id="5"><Set id="6" var="score" value="0"/></Else><ElseIf id="7" var="score" eq="2"><Set id="8" var="score" value="1"/></ElseIf><ElseIf id="9" var="score"/></If></Level>)",
     {R"(try {
if (this.score > 5 || this.score < 0) {
}
  else if (this.score == 2) {
try {
if ("args" in this && this.args instanceof Object && "score" in this.args) this.score=this.args["score"];
else
this.score=1;
}
catch(error) {
}
}
else {
try {
if ("args" in this && this.args instanceof Object && "score" in this.args) this.score=this.args["score"];
else
this.score=0;
}
catch(error) {
}
}
}
catch(error) {
}
)"}},
    {"LoopEndsItselfOnItsCondition",
     R"(<Var id="2" var="n" value="0"/><Level id="3"><Loop id="4" name="spin" until="n" gt="3"><Increment id="5" var="n" value="1"/><Cube id="6" name="lost"/></Loop></Level>)",
     {R"(this.spin = new Object();
this.spin.init = function(_parent){
this.parent = _parent;
engine.AddEventListener("enterFrame",this);
}
this.spin.event = function(){
if (this.parent.n > 3) {
engine.RemoveEventListener(this.event);
engine.debug(this);
} else {
try {
if ("args" in this && this.args instanceof Object && "n" in this.args) this.parent.n+=this.args["n"];
else
this.parent.n+=1;
}
catch(error) {
}
}
}
this.spin.init(this);
)"}},
    {"ForCountsUpAndMakesItsObjectsAtOnce",
     R"(<Level id="2"><For id="3" var="i" from="0" to="3"><Cube id="4" name="c"/></For></Level>)",
     {"for (this.i=0;this.i<3;this.i+=1) {", "if (engine.playStatus != PlayStatus.Play && 1==0) {"}},
    {"ForWithNegativeStepCountsDown",
     R"(<Level id="2"><For id="3" var="i" from="5" to="0" step="-1"/></Level>)",
     {"for (this.i=5;this.i>0;this.i-=1) {"}},
    {"ForWithWordStepWritesNaN",
     R"(<Level id="2"><For id="3" var="i" from="5" to="0" step="x"/></Level>)",
     {"for (this.i=5;this.i>0;this.i-=NaN) {"}},
    {"WaitIsAGate",
     R"(<Level id="2"><Wait id="3" seconds="2"><Set id="4" var="w" value="1"/></Wait></Level>)",
     {"if (engine.running && engine.EverySeconds(2,1)) {\ntry {"}},
    {"TimeoutCallsItsBodyOnce",
     R"(<Level id="2"><Timeout id="3" name="later" seconds="1.5"><Restart id="4"/></Timeout></Level>)",
     {R"(try {
if (engine.running) {
this.later = new Object();
this.later.init = function(_parent){
this.parent = _parent;
engine.SetTimeOut(this, 1.5);
}
this.later.event = function(){
try {
if (engine.running) {
try{engine.RestartGame();} catch(error) {}
}
}
catch(error) {
}
}
this.later.init(this);
}
}
)"}},
    {"FunctionAndCall",
     R"(<Function id="2" name="hit" power="1"><Increment id="3" var="power" value="2"/></Function><Level id="5"><Call id="4" funcName="hit" power="7"/></Level>)",
     {R"(this.hit = new Object();
this.hit.init = function(_parent){
this.parent = _parent;
engine.AddFunc("hit",this);
}
this.hit.event = function(args){
this.args = args;
try {
if ("args" in this && this.args instanceof Object && "power" in this.args) this.power+=this.args["power"];
else
this.power+=2;
}
catch(error) {
}
}
this.hit.setParent = function(_parent){
this.parent = _parent;
}
this.hit.init(this);
)",
      R"(params = new Object();
params["id"] = 4;
params["power"] = 7;
engine.CallFunc("hit", params);
)"}},
    {"UnnamedFunctionDrawsTwoNames",
     R"(<Function id="2"/>)",
     {"this.function2 = new Object();", "engine.AddFunc(\"function1\",this);"}},
    {"VariablesAndArrays",
     R"(<Var id="2" var="score" value="10"/><Array id="3" name="list"/><SetArray id="4" name="list" posX="3" value="score"/><SetArray id="5" name="list" posX="3" posY="1" value="2"/>)",
     {R"(if ("args" in this && this.args instanceof Object && "score" in this.args) this.score=this.args["score"];
else
this.score=10;
)",
      "this.list=[];\n",
      R"(if (this.list == null) this.list=[];
if (this.list.length < int(3)+1) this.list.length = int(3)+1;
this.list[3]=this.score;
)",
      R"(if (this.list[3] == null) this.list[3]=[];
if (this.list[3].length < int(1)+1) this.list[3].length = int(1)+1;
this.list[3][1]=2;
)"}},
    {"SaveAndLoad",
     R"(<Var id="2" var="best" value="0"/><Save id="3" file="game" fileKey="best" value="best"/><Load id="4" target="best" file="game" fileKey="best"/>)",
     {"engine.SaveValue('game', this.best,this.best);", "this.best=engine.LoadValue('game', this.best);"}},
    {"SettingsOnlyInGameMode",
     R"(<Setup id="2" hideBar="1" frameRate="30"/>)",
     {"if (engine.running) {\nengine.setup.frameRate=30;\nengine.setup.hideBar=1;\n}"}},
    {"UnnamedLightsGetTheirOwnNames",
     R"(<PointLight id="2" x="5"/><PointLight id="3"/>)",
     {"light = engine.AddPointLight('light1',2);\nmain.light1 = light;\nlight.x=5;\n",
      "light = engine.AddPointLight('light2',3);\nmain.light2 = light;\n"}},
    {"MaterialAssignsItsName",
     R"(<Material id="2" name="wood" picture="Wood.PNG" color="0xff0000"/>)",
     {"xmlNode = engine.GetNodeById(2);\nmaterial = engine.AddMaterial(2);\nmain.wood = material;\n"
      "material.name='wood';\nmaterial.picture='wood.png';\nmaterial.color=16711680;\n"}},
    {"InfiniteLoopPlaysForever",
     R"(<Level id="2"><PlaySound id="3" name="boom" infiniteLoop="1" loops="3"/></Level>)",
     {"if ('mySound' in engine) {\nengine.mySound.PlaySound('boom', 1, 0, -1, 0, 1, 0, 1000, 0, 1000);\n}"}},
    {"AnimateByIncrement",
     R"(<Cube id="2" name="box"><Animate id="3" property="x" endValue="5" increment="1" seconds="2"/></Cube>)",
     {"if ('PlayAnimation' in engine) \nengine.PlayAnimation(this.parent.model, 'x', this.parent.model.x+5, 'linear', "
      "2, 1, "
      "this, 0);"}},
    {"RotateTowardsOneAxis",
     R"(<Cube id="2" name="box"><RotateTowards id="3" targetObject="Camera" yAngle="1"/></Cube>)",
     {"if ('RotateTowards' in this.model) this.model.RotateTowards(\"Camera\",0,0,0,0,1,0,1);"}},
    {"CommandNamesIgnoreCase",
     R"(<Cube id="2" name="box"><REMOVEALLRAYS id="3"/><removeAllRays id="4"/></Cube>)",
     {"try{this.model.RemoveAllRays();} catch(error) {}\n}\ncatch(error) {\n}\ntry "
      "{\ntry{this.model.RemoveAllRays();}"}},
    {"MultiplayerHandler",
     R"(<OnMessageReceive id="2" name="heard"/>)",
     {"this.heard.init = function(obj){\nengine.multiplayer.lastMessage = obj;\n}\nthis.heard.preInit(this);\n"
      "if ('multiplayer' in engine) {\nengine.multiplayer.onMessageReceive = this.heard;\n}"}},
    {"CameraControllerNamesItsMesh",
     R"(<Level id="2"><CameraController id="3" name="hero" walkSpeed="4"/></Level>)",
     {"engine.camera.cameraController.walkSpeed=4;\nthis.hero = new Object();",
      "this.model = engine.camera.cameraController.charictarMesh;\nthis.model.name = 'hero';"}},
    {"UnknownCommandIsAnObjectWithoutFactory",
     R"(<Gadget id="2" name="g"/>)",
     {"this.g.init = function(_parent, guid, playerGuid){\nthis.parent = _parent;\noriginalGuid = null;\n"
      "engine.Add3DObject(this.model.id ,this.model, _parent.model, this.level);\n}"}},
    {"EditedVerticesSkipIncompleteOnes",
     R"(<Cube id="2" name="m"><VertexList><Vertex num="1" pos="2" x="3"/><Vertex num="" pos="1"/></VertexList></Cube>)",
     {R"(try {
if (this.model != null && "customVertexList" in this.model) {
this.customVertexList = new Array();
vertex = new Object();
vertex.num = 1;
vertex.pos = 2;
vertex.x = 3;
vertex.y = 0;
vertex.z = 0;
this.customVertexList.push(vertex);
this.model.customVertexList = this.customVertexList;
this.model.UpdateCustomVertexList();
}
}
catch(error) {
}
)"}},
    {"ReadyBlockOfItsOwn",
     R"(<OnReady id="2" name="go"><Restart id="3"/></OnReady>)",
     {"this.go.init = function(){\ntry {", "this.go.preInit(this);\nif (!(this.go.level in codeBlocks))"}},
    {"SpawnEvent",
     R"(<Cube id="2" name="box"><OnSpawn id="3"/></Cube>)",
     {"this.onspawn1.init = function(_parent){\nthis.parent = _parent;\nthis.parent.model.onSpawnClass = this;\n}"}},
    {"TestsOnTheEnclosingObject",
     R"(<Cube id="2" name="box"><IfCollision id="3" name="wall"/><IfRayHit id="4"/><IfMyPlayer id="5"/></Cube>)",
     {"if (this.model.IsCollideObject('wall') == true) {", "if (this.model.rayHitObject != null) {",
      "if (engine.multiplayer.isMyPlayer(this.model)) {"}},
    {"JoystickAndButtonTests",
     R"(<Level id="2"><IfJoyPressed id="3" joyName="Stick" joyKey="Up"/><IfButtonPressed id="4" buttonName="Fire"/></Level>)",
     {"joy = engine.Get2DObjectByName('stick', engine.frontLayer1);\nif (joy != null && joy.Up) {",
      "obj = engine.Get2DObjectByName('fire', engine.frontLayer1);\nif (obj != null && obj.Pressed) {"}},
    {"DebugHandlerOff", R"(<Var id="2" var="a" value="1"/>)", {"catch(error) {\n}"}},
};

// The last argument takes the test name from the row; without it the tests would carry only index
// numbers, which shift when a row is inserted.
INSTANTIATE_TEST_SUITE_P(Translator, GeneratedPieces, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptParserFixture, RootAttributeTurnsTheHierarchyOn)
{
    // The second argument replaces the default root attributes instead of adding to them, so the
    // id is written again.
    EXPECT_THAT(Translate("", R"(id="1" use2dHierarchy="1")"), HasSubstr("engine.use2dHierarchy = true;"));
}

TEST_F(ScriptParserFixture, DebugHandlersReportTheNode)
{
    // The flag must be set before translating, because it decides which text goes into the catch
    // blocks.
    parser.debug = true;
    const std::string program = Translate(R"(<Var id="7" var="a" value="1"/>)");
    // The handler names the id of the node whose code failed, here 7, so a script error at run
    // time can be traced back to its element.
    EXPECT_THAT(program, HasSubstr("catch(error) {\nengine.OnScriptError(error,'7',_scriptLineNumber, true);\n}"));
    EXPECT_EQ(CompileError(program), "");
}

TEST_F(ScriptParserFixture, SameDocumentTranslatesToTheSameText)
{
    // The unnamed IfMouse and Wait need generated names, which come from counters. If those
    // counters ran on from one translation to the next, the first handler would be ifmouse1 and
    // then ifmouse2, and the texts would differ.
    const char* project =
        R"(<Cube id="2" name="box"><IfMouse id="3" eventType="Click"/></Cube><Wait id="4" seconds="1"/>)";
    const std::string first = Translate(project);
    // Copied before the second translation, since the guid must differ from run to run although
    // the program text does not.
    const std::string firstGuid = parser.guid();
    EXPECT_EQ(Translate(project), first);
    EXPECT_NE(parser.guid(), firstGuid);
}

TEST_F(ScriptParserFixture, NestedObjectIsAMemberOfItsHolder)
{
    const std::string program = Translate(R"(<Cube id="2" name="outer"><Cube id="3" name="inner" x="1"/></Cube>)");
    // The three positions show the nesting: the inner object's code begins after the outer init
    // function opens and before the outer object's init is called, so it lies in that function's
    // body and its this is the outer object.
    const std::size_t outer = program.find("this.outer.init = function");
    const std::size_t inner = program.find("this.inner = new Object();");
    // The search starts at the inner object. Neither cube has a guid, so both register under the
    // empty key, and a search from the start could not tell whether the match came after the inner
    // object.
    const std::size_t outerEnd = program.find("codeBlocksByGuid['']", inner);
    ASSERT_NE(inner, std::string::npos);
    EXPECT_LT(outer, inner);
    EXPECT_LT(inner, program.find("this.outer.init(this);"));
    EXPECT_NE(outerEnd, std::string::npos);
    // Both objects share the level scene and are counted together, though the inner one is queued
    // only once the outer init runs.
    EXPECT_THAT(program, HasSubstr("blockNum['scene'] = 2;"));
}

// The project holder translates through the translator it owns; a translation error reaches
// the holder's caller.
TEST(ScriptParserInHolder, HolderTranslatesThroughTheTranslator)
{
    // Fixed answers for the interface the holder needs; what the test checks comes from the
    // translator's own host below.
    struct NoEngine : XmlScript::Host {
        int GetObjectId() override { return 1; }
        void SetNodeGuid(pugi::xml_node) override {}
        std::string GetGuid() override { return "G"; }
        double GetObjectNumber(std::string_view, std::string_view) override { return 0; }
        void SetObjectNumber(std::string_view, std::string_view, double) override {}
        void RemoveObject(std::string_view) override {}
    } engine;
    // The parser refers to this host rather than copying it, which is why setting throwOn later
    // takes effect. Host and schema are declared before the holder, so they are destroyed after
    // the parser it owns.
    FakeTranslatorHost host;
    const auto schema = IntelliSense::GetSchema();
    XmlScript holder(engine, std::make_unique<ScriptParser>(host, *schema));

    holder.SetXml(R"(<Plintor id="1"><Cube id="2" name="box"/></Plintor>)");
    EXPECT_THAT(holder.GetScript(), HasSubstr("this.model = engine.cube();"));
    // The first GetScript has already produced a program, so the error can only appear if the call
    // with true translates again. The host's runtime_error reaches the caller as a
    // TranslationError.
    host.throwOn = "cube";
    EXPECT_THROW(holder.GetScript(true), ScriptParser::TranslationError);
}

// ---------------------------------------------------------------- values

struct ValueCase {
    const char* name;
    // The rules depend on the attribute's name as well as its text: fileName is put in lower case,
    // key is kept as written, and value is read as an expression.
    const char* attribute;
    const char* text;
    // Set in the rows that give no type, whose text may be an expression; the rows with a type
    // have it off and convert the text to that type.
    bool dynamic;
    const char* type;
    // The exact script text expected, so a string value includes its quotes and escapes.
    const char* value;
};

class ValueRules : public ScriptParserFixture, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueRules, TextBecomesItsValue)
{
    // The declarations of speed and x let those names resolve to this.speed and this.x. Node 5
    // stands in a Level, which is not a class of its own, so no parent step appears in the
    // results.
    Load(
        R"(<Var id="2" var="speed" value="1"/><Var id="3" var="x" value="1"/><Level id="4"><Set id="5" var="r"/></Level>)");
    const ValueCase& c = GetParam();
    const std::string value = parser.values().ParseParamValue(Node("5"), c.attribute, c.text, c.dynamic, c.type);
    EXPECT_EQ(value, c.value);
    // Being equal to the expected text is not enough: the value must also be usable on the right
    // of an assignment, since it ends up in such a place in a program.
    EXPECT_EQ(CompileError("v=" + value + ";"), "");
}

// Expressions are split at operators and each token is judged alone. In x+a=b;c the first token
// becomes this.x and the rest is quoted, giving this.x+'a=b;c'. Text that does not form an
// expression becomes one string, as do x+ and 2 * (x + 1), whose spaces rule it out; without them
// it is read as 2*(this.x+1). A composite that looks right but fails the trial compile, such as
// x[1, becomes null. The line separator's literal is split in two because a following b would be
// read as one more hex digit of the escape.
const ValueCase kValues[] = {
    {"NumberInShortestForm", "x", "12.50", false, "number", "12.5"},
    {"WordIsNoNumber", "x", "abc", false, "number", "0"},
    {"TrueIsNoNumber", "visible", "true", false, "boolean", "0"},
    {"EmptyNumberIsZero", "x", "", false, "number", "0"},
    {"HexNumber", "x", "0x10", false, "number", "16"},
    {"StringIsEscaped", "text", "it's", false, "string", R"('it\'s')"},
    {"StringKeepsLineBreaksEscaped", "text", "a\nb", false, "string", R"('a\nb')"},
    {"EmptyExpressionIsNull", "value", "", true, "", "null"},
    {"WordsAreText", "value", "hello world", true, "", "'hello world'"},
    {"SlashStaysInsideAToken", "value", "a/b", true, "", "'a/b'"},
    {"TrueIsText", "value", "true", true, "", "'true'"},
    {"PercentScalesByDeltaTime", "value", "speed%", true, "", "this.speed*engine.deltaTime"},
    {"PercentOnAnUndeclaredName", "value", "nothing%", true, "", "'nothing'*engine.deltaTime"},
    {"EngineMemberPath", "value", "math.sqrt(16)", true, "", "engine.math.sqrt(16)"},
    {"SineIsAnEngineName", "value", "sin(30)", true, "", "engine.sin(30)"},
    {"ObjectTypeIsAnEngineName", "value", "cube", true, "", "engine.cube"},
    {"DottedNameLivesUnderMain", "value", "box.x", true, "", "main.box.x"},
    {"TrailingOperator", "value", "x+", true, "", "'x+'"},
    {"LeadingTimes", "value", "*x", true, "", "'*x'"},
    {"LeadingMinus", "value", "-x", true, "", "-this.x"},
    {"TwoPointsInANumber", "value", "1.2.3", true, "", "'1.2.3'"},
    {"NumberAfterAPoint", "value", "a.5", true, "", "'a.5'"},
    {"SpacesBetweenBreaks", "value", "2 * (x + 1)", true, "", "'2 * (x + 1)'"},
    {"Grouping", "value", "2*(x+1)", true, "", "2*(this.x+1)"},
    {"GroupAfterAClosedGroup", "value", "(x+1)*(x+2)", true, "", "(this.x+1)*(this.x+2)"},
    {"StrayClosingParenthesis", "value", "1)", true, "", "'1)'"},
    {"StatementsAreText", "value", "a=b;c", true, "", "'a=b;c'"},
    {"StatementAfterADottedName", "value", "box.x=1;y", true, "", "'box.x=1;y'"},
    {"StatementInACompositeToken", "value", "x+a=b;c", true, "", "this.x+'a=b;c'"},
    {"QuoteInsideAnExpression", "value", "it's", true, "", R"('it\'s')"},
    {"CompositeThatDoesNotCompile", "value", "x[1", true, "", "null"},
    {"PaddedNumber", "value", " 12 ", true, "", "12"},
    {"AssetNameIsLowerCased", "fileName", "Models/Car.OBJ", true, "", "'models/car.obj'"},
    {"TextNameIsTakenAsWritten", "key", "Up Arrow", true, "", "'Up Arrow'"},
    {"LineSeparatorIsEscaped", "key",
     "a\xE2\x80\xA8"
     "b",
     true, "", R"('a\u2028b')"},
};

INSTANTIATE_TEST_SUITE_P(Translator, ValueRules, ::testing::ValuesIn(kValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptParserFixture, EachCompositeIsCompiledOnce)
{
    Load(R"(<Var id="2" var="x" value="1"/><Set id="3" var="r"/>)");
    // Only the difference matters, so the test does not depend on compiles made earlier. The first
    // x*2+1 costs one, and the second must be answered from what is remembered.
    const int before = host.compiles;
    EXPECT_EQ(parser.values().ParseParamValue(Node("3"), "value", "x*2+1"), "this.x*2+1");
    EXPECT_EQ(parser.values().ParseParamValue(Node("3"), "value", "x*2+1"), "this.x*2+1");
    // A plain number needs no trial compile, so the counter stays where it was.
    EXPECT_EQ(parser.values().ParseParamValue(Node("3"), "value", "7"), "7");
    EXPECT_EQ(host.compiles, before + 1);
}

struct ScopeCase {
    const char* name;
    // Only loaded, not translated, so the lookup has to work from the document alone.
    const char* project;
    const char* from;  // id of the node that names it
    const char* variable;
    const char* target;
};

class NameScope : public ScriptParserFixture, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(NameScope, TargetIsWhereTheNameLives)
{
    // The method returns an optional string; a name that was refused would hold no value and so
    // could not equal the target.
    Load(GetParam().project);
    EXPECT_EQ(parser.values().ParseParamAttribute(Node(GetParam().from), GetParam().variable), GetParam().target);
}

// Each class between the use and the declaration adds one parent step. In TwoClassesUp the Set
// runs in the handler's class, whose parent is the box, whose parent is main, hence
// this.parent.parent.score. A Level adds no step, but a top-level If is a block with its own class
// and adds one. The order of siblings does not matter, a function's own attribute hides an outer
// variable of that name, and a declaration inside another Level is not found. A name found nowhere
// falls to the current class, as this.hidden shows.
const ScopeCase kScopes[] = {
    {"ObjectsOwnMember", R"(<Cube id="2" name="box"/>)", "2", "x", "this.model.x"},
    {"ObjectsGeometryMember", R"(<Cube id="2" name="box"/>)", "2", "width", "this.model.geometry.width"},
    {"TwoClassesUp",
     R"(<Var id="2" var="score"/><Cube id="3" name="box"><IfMouse id="4"><Set id="5" var="score"/></IfMouse></Cube>)",
     "5", "score", "this.parent.parent.score"},
    {"LaterSiblingIsSeen", R"(<Level id="2"><Set id="3" var="score"/></Level><Var id="4" var="score"/>)", "3", "score",
     "this.score"},
    {"TopLevelReadyBlockIsAClass",
     R"(<Var id="2" var="score"/><If id="3" var="score" eq="1"><Set id="4" var="score"/></If>)", "4", "score",
     "this.parent.score"},
    {"NearerDeclarationHides",
     R"(<Var id="2" var="p"/><Function id="3" name="f" p="1"><Set id="4" var="p"/></Function>)", "4", "p", "this.p"},
    {"SiblingSubtreeIsNotSeen", R"(<Level id="2"><Var id="3" var="hidden"/></Level><Set id="4" var="hidden"/>)", "4",
     "hidden", "this.hidden"},
    {"EngineMemberPath", R"(<Set id="2" var="camera.x"/>)", "2", "camera.x", "engine.camera.x"},
    {"MainPath", R"(<Set id="2" var="box.x"/>)", "2", "box.x", "main.box.x"},
};

INSTANTIATE_TEST_SUITE_P(Translator, NameScope, ::testing::ValuesIn(kScopes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptParserFixture, NamesThatAreNoIdentifiersAreNoTargets)
{
    Load(R"(<Set id="2" var="x"/>)");
    // Each dotted part has to be an identifier of its own, so an empty part at the start, middle
    // or end is refused, as are a leading digit, a space and the empty name. The result is nullopt
    // rather than quoted text, because a string cannot be assigned to.
    for (const char* name : {"a=b", "a.", ".a", "a..b", "1a", "a b", ""})
        EXPECT_EQ(parser.values().ParseParamAttribute(Node("2"), name), std::nullopt) << name;
}

// ---------------------------------------------------------------- errors and dropped commands

TEST_F(ScriptParserFixture, TranslationErrorCarriesEveryEnclosingNodeInnermostFirst)
{
    // Written in lower case because the host is asked about the command in that form, while the
    // message repeats the element as Boom.
    host.throwOn = "boom";
    // The cube inside Boom must not appear in the message: the error arises at Boom, before its
    // children are translated, and only the nodes around it are added on the way out.
    Load(R"(<Cube id="2" name="box"><Boom id="3" power="1"><Cube id="4"/></Boom></Cube>)");
    // EXPECT_THROW would check the type only; catching the error by hand gives access to its text.
    try {
        parser.ParseXML(document.document_element());
        FAIL() << "no error";
    } catch (const ScriptParser::TranslationError& error) {
        // Each node is printed with its attributes but without its children, which keeps the
        // message short however large the subtree is. The parts are separated by a carriage return
        // and line feed.
        EXPECT_EQ(std::string(error.what()),
                  "no prototype for boom\r\n<Boom id=\"3\" power=\"1\"/>\r\n<Cube id=\"2\" name=\"box\"/>"
                  "\r\n<Plintor id=\"1\"/>");
    }
    host.throwOn.clear();
    // The same parser must work again after a failure, so nothing from the abandoned run may
    // remain. With the switch off, Boom is translated as an object without a factory.
    EXPECT_EQ(CompileError(parser.ParseXML(document.document_element())), "");
}

TEST_F(ScriptParserFixture, DeeplyNestedProjectIsRefusedWithAMessage)
{
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<Level>";
        for (int i = 0; i < depth; ++i) text += "</Level>";
        return text;
    };
    // Far beyond the limit, so that a translator which first went down to the bottom could exhaust
    // the stack. The refusal has to come on the way down, as an ordinary exception.
    Load(nested(100000));
    EXPECT_THROW(parser.ParseXML(document.document_element()), ScriptParser::TranslationError);
    // With the root, 256 levels are translated and 257 refused.
    EXPECT_NO_THROW(Translate(nested(255)));
    // 256 nested levels and the root make 257, one more than the limit. Loading stands apart so
    // that only the translation can account for the exception.
    Load(nested(256));
    EXPECT_THROW(parser.ParseXML(document.document_element()), ScriptParser::TranslationError);
}

struct DropCase {
    const char* name;
    const char* project;
    const char* present;  // empty: nothing to look for
    // Empty likewise means that nothing is looked for.
    const char* absent;
};

class CostsOnlyItsOwnCommand : public ScriptParserFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(CostsOnlyItsOwnCommand, RestOfTheProgramCompiles)
{
    // The extra variable comes after the project under test, so a bad command that swallowed what
    // follows, or left a brace or quote open, would take it along or stop the program from
    // compiling.
    const std::string program = Translate(std::string(GetParam().project) + R"(<Var id="90" var="kept" value="1"/>)");
    EXPECT_EQ(CompileError(program), "") << program;
    // Checked for each row, because a translator that wrote nothing at all would also compile and
    // lack the absent text.
    EXPECT_THAT(program, HasSubstr("this.kept=1;"));
    if (*GetParam().present) {
        EXPECT_THAT(program, HasSubstr(GetParam().present));
    }
    // The guard is needed: the empty string is part of every text, so the negated match would fail
    // for each row that leaves this field empty.
    if (*GetParam().absent) {
        EXPECT_THAT(program, Not(HasSubstr(GetParam().absent)));
    }
}

// The rows show which inputs are repaired and which cost the command. Text that ends up in a
// string literal is escaped and kept: it's becomes 'it\'s'. Text used as a name cannot be quoted,
// so a=b;c as a variable or object name drops the command with its children, where "lost" marks
// what must vanish. A required number that is empty or a word drops it too, but an id that is no
// number becomes -1. A step of 0 drops the For, which could not end. Reserved words are kept,
// since this.if is a valid property access.
const DropCase kDrops[] = {
    {"QuoteInEventType", R"(<Cube id="2" name="box"><IfMouse id="3" eventType='Cl"ick'/></Cube>)",
     R"(AddEventListener("Cl\"ick",this);)", ""},
    {"QuoteInKey", R"(<Level id="2"><IfKey id="3" key="it's"/></Level>)", R"(engine.key('it\'s'))", ""},
    {"BackslashInKey", R"(<Level id="2"><IfKey id="3" key="a\b"/></Level>)", R"(engine.key('a\\b'))", ""},
    {"LineSeparatorInKey", "<Level id=\"2\"><IfKey id=\"3\" key=\"a&#x2028;b\"/></Level>", R"(engine.key('a\u2028b'))",
     ""},
    {"QuoteInLevelName", R"(<Level id="2" name="it's"><Cube id="3" name="c"/></Level>)", R"(blockNum['it\'s'] = 1;)",
     ""},
    {"QuoteInTransition",
     R"(<Cube id="2" name="b"><Animate id="3" property="x" endValue="1" transition="a'b"/></Cube>)", R"('a\'b')", ""},
    {"QuoteInFunctionCall", R"(<Level id="2"><Call id="3" funcName='f"g'/></Level>)", R"(CallFunc("f\"g", params);)",
     ""},
    {"QuoteInToPlayer", R"(<Level id="2"><SendMessage id="3" subject="hi" toPlayer="p'q"/></Level>)", R"('p\'q');)",
     ""},
    {"QuoteInServer", R"(<Level id="2"><Connect id="3" ip='1"2'/></Level>)", R"(Connect("1\"2", 1, 16);)", ""},
    {"QuoteInRayHitName", R"(<Cube id="2" name="b"><IfRayHit id="3" name="o'k"/></Cube>)", R"(rayHitObject == 'o\'k')",
     ""},
    {"EmptyWaitSeconds", R"(<Level id="2"><Wait id="3" seconds=""><Set id="4" var="lost" value="1"/></Wait></Level>)",
     "", "lost"},
    {"WordForTimeoutSeconds", R"(<Level id="2"><Timeout id="3" seconds="soon"/></Level>)", "", "SetTimeOut"},
    {"StatementInVarName", R"(<Var id="2" var="a=b;c" value="1"/>)", "", "a=b;c"},
    {"StatementInValue", R"(<Set id="2" var="x" value="a=b;c"/>)", "this.x='a=b;c';", ""},
    {"StrayParenthesisInValue", R"~(<Set id="2" var="x" value="1)"/>)~", "this.x='1)';", ""},
    {"StatementInObjectName", R"(<Cube id="2" name="a=b;c"><Set id="3" var="lost"/></Cube>)", "", "lost"},
    {"StatementInLightName", R"(<PointLight id="2" name="l;x"/>)", "", "AddPointLight"},
    {"StatementInJoystickKey", R"~(<Level id="2"><IfJoyPressed id="3" joyName="j" joyKey="Up;evil()"/></Level>)~", "",
     "evil"},
    {"StatementInLoopVariable", R"(<Level id="2"><For id="3" var="i;x" from="0" to="2"/></Level>)", "", "for ("},
    {"CommandThatIsNoName", R"(<my-thing id="2"/>)", "", "my-thing"},
    {"IdThatIsNoNumber", R"(<Cube id="1);x(" name="b"/>)", "engine.GetNodeById(-1);", ""},
    {"SecondElse", R"(<Level id="2"><If id="3" var="kept" eq="1"><Else id="4"/><Else id="5"/></If></Level>)", "else {",
     ""},
    {"ForWithStepZero",
     R"(<Level id="2"><For id="3" var="i" from="5" to="0" step="0"><Set id="4" var="lost"/></For></Level>)", "",
     "lost"},
    {"ExpressionAsEndValue", R"(<Cube id="2" name="b"><Animate id="3" property="x" endValue="x+1"/></Cube>)", "",
     "PlayAnimation("},
    {"WordForVolume", R"(<Level id="2"><PlaySound id="3" name="s" volume="loud"/></Level>)", "PlaySound('s', 1, 0, 0,",
     ""},
    {"ChatSubjectIsReserved", R"(<Level id="2"><SendMessage id="3" subject="_chat" message="hi"/></Level>)", "",
     "SendMessage("},
    {"ObjectInALoopIsNotMade", R"(<Level id="2"><Loop id="3"><Cube id="4" name="lost"/></Loop></Level>)", "", "lost"},
    {"EventBelowALoopIsNotMade",
     R"(<Level id="2"><Loop id="3"><If id="4" var="kept" eq="1"><IfMouse id="5" name="lost"/></If></Loop></Level>)", "",
     "lost"},
    {"ElseOutsideATest", R"(<Else id="2"><Set id="3" var="lost"/></Else>)", "", "lost"},
    {"NameWithASpace", R"(<Cube id="2" name="my box"><Set id="3" var="lost"/></Cube>)", "", "lost"},
    {"NameStartingWithADigit", R"(<Cube id="2" name=" 1box"/>)", "", "1box"},
    {"TestWithoutComparison", R"(<Level id="2"><If id="3" var="kept"><Set id="4" var="lost"/></If></Level>)", "",
     "lost"},
    {"MissingRequiredValue", R"(<SetArray id="2" name="lost" posX="1"/>)", "", "lost"},
    {"ReservedWordAsName", R"(<Level id="2"><For id="3" var="if" from="0" to="1"/></Level><Cube id="4" name="new"/>)",
     "for (this.if=0;this.if<1;this.if+=1) {", ""},
    {"JoystickWithoutName", R"(<Level id="2"><IfJoyPressed id="3" joyKey="Up"/></Level>)", "", "joy ="},
};

// A row that fails is reported under its own name, such as QuoteInKey, which says which input did
// the damage.
INSTANTIATE_TEST_SUITE_P(Translator, CostsOnlyItsOwnCommand, ::testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvane::testing
