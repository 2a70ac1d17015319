/*
 * Plays small XML projects through the real translator and engine on a manual clock, then compares
 * the variables, objects, levels and error messages they leave with expected values. Tests here
 * call `Play`, then `RunUntilPlaying`, and after that move time forward with `Advance` where
 * timers or later blocks matter. Results are read in two ways: through the engine's C++ interface,
 * and as script expressions evaluated on the heap the generated program ran in. Three tables of
 * literal projects feed two parameterized tests, one comparing a value and one requiring that no
 * command reports a failure in debug mode. A new case of either kind needs only a table row.
 */
#include "GeneratedProgramFixture.hpp"

#include <string>

#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/PointerEvent.hpp"

namespace torvane::testing {
namespace {

TEST_F(GeneratedProgramFixture, ObjectsAreRegisteredByIdNameAndGuid)
{
    Play(R"(<Cube guid="G3" name="box"><Cube guid="G6" name="lid"/></Cube><Sphere guid="G7" name="ball"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);

    // The same cube has to come back by name, by guid and by numeric id. The id is not in the
    // project text, so it is read from the script object first.
    const GameObjectPtr box = engine->GetModelByName("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(engine->GetModelByGuid("G3"), box);
    EXPECT_EQ(engine->GetModelById(Eval("main.box.id").toInt32()), box);
    EXPECT_EQ(box->className(), "MyCube");

    const GameObjectPtr lid = engine->GetModelByGuid("G6");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(engine->GetModelByName("lid"), lid);
    // Nesting in the XML has to become parenthood in the scene as well as registration: the lid is
    // a child element of the box, so it must appear among the box's children.
    const std::vector<GameObjectPtr> children = box->children();
    EXPECT_NE(std::find(children.begin(), children.end(), lid), children.end());
    EXPECT_NE(engine->GetModelByGuid("G7"), nullptr);
    // The script sees the registered objects themselves.
    EXPECT_TRUE(Eval("engine.GetModelByName('box') === main.box").toBoolean());
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

TEST_F(GeneratedProgramFixture, AMouseListenerAttachedWhilePlayingRunsItsCommands)
{
    Play(R"(<Var var="hits" value="0"/>
<Cube name="box"><IfMouse eventType="Click"><Increment var="hits" value="1"/></IfMouse></Cube>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    // `dynamic_cast` gives null both for a missing box and for an object that is no mesh, so the
    // one assertion below covers both cases before the pointer is used.
    auto* mesh = dynamic_cast<scene3d::Mesh*>(engine->GetModelByName("box").get());
    ASSERT_NE(mesh, nullptr);
    // Checked before the dispatch, so that a listener never attached fails here and is not
    // mistaken for commands that did not run.
    ASSERT_TRUE(mesh->hasPointerListener(scene3d::PointerEventType::Click));

    mesh->dispatchPointerEvent(scene3d::PointerEvent{scene3d::PointerEventType::Click, mesh});
    Advance(1);
    EXPECT_EQ(Text("main.hits"), "1");
    // The project asks for Click alone, so no listener for another event type may have been
    // attached along with it.
    EXPECT_FALSE(mesh->hasPointerListener(scene3d::PointerEventType::MouseDown));
}

TEST_F(GeneratedProgramFixture, ATimeOutFiresOnceWhenItsSecondsHavePassed)
{
    Play(R"(<Var var="hits" value="0"/><Timeout seconds="2"><Increment var="hits" value="10"/></Timeout>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);

    // Time is counted from the moment play was seen. 1950 ms is 50 ms short of the two seconds,
    // the next step reaches 2010 ms, and the last reaches 7010 ms, where a repeating timer would
    // have taken hits past 10.
    Advance(1950);
    EXPECT_EQ(Text("main.hits"), "0");
    Advance(60);
    EXPECT_EQ(Text("main.hits"), "10");
    Advance(5000);
    EXPECT_EQ(Text("main.hits"), "10");
}

TEST_F(GeneratedProgramFixture, SetLevelRunsTheSecondLevelsBlocks)
{
    Play(R"(<Level name="one"><Cube name="first"/><SetLevel name="two"/></Level>
<Level name="two"><Cube name="second"/></Level>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    Advance(100);

    // The game starts in level one, whose own block asks for level two. Both the level name and
    // the object made by the second level's block must show the change, and the game must still be
    // playing afterwards.
    EXPECT_EQ(engine->GetCurrentLevelName(), "two");
    const GameObjectPtr second = engine->GetModelByName("second");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(engine->IsAtCurrentLevel(*second));
    EXPECT_EQ(engine->playStatus(), PlayStatus::Play);
}

TEST_F(GeneratedProgramFixture, RestartBuildsTheGameAgainOnlyWhileRunning)
{
    Play(R"(<Var var="hits" value="0"/><Cube name="box"/>
<Timeout seconds="1"><Increment var="hits" value="1"/><Restart/></Timeout>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    // The fixture counts each execution of the program text in `programRuns`, so this is the
    // baseline for the restart: one run from `Play`.
    EXPECT_EQ(programRuns, 1);

    // At one second the timeout adds 1 to hits and then restarts. Just after that the new run's
    // own timeout is still about a second away, so hits must read 0; a value of 1 would mean the
    // old variables survived.
    Advance(1010);
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    EXPECT_EQ(programRuns, 2);
    // A new run: its variables start again and its objects are registered anew.
    EXPECT_EQ(Text("main.hits"), "0");
    EXPECT_NE(engine->GetModelByName("box"), nullptr);

    // Outside a run the command does nothing.
    engine->Stop(ResetCamera::Yes, EditMode::No);
    Advance(10);
    // Counted after the stop has had 10 ms to settle, so the comparison below sees only what the
    // script call causes.
    const int runs = programRuns;
    Eval("engine.RestartGame()");
    // Leaves time for a restart that is scheduled instead of done at once; reading the count
    // straight after the call could miss it.
    Advance(100);
    EXPECT_EQ(programRuns, runs);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

TEST_F(GeneratedProgramFixture, SaveAndLoadKeepValuesAsTextInTheLocalStore)
{
    // The fixture deletes this test's store file before opening it, so the key `never` is certain
    // to be absent and a value left by an earlier run cannot satisfy the first load.
    Play(R"(<Var var="got" value="0"/><Var var="none" value="0"/>
<Save file="scores" fileKey="best" value="12.50"/>
<Load target="got" file="scores" fileKey="best"/><Load target="none" file="scores" fileKey="never"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);

    // The type is checked along with the value because a number 12.5 would print the same. The
    // trailing zero of 12.50 is gone, so the value was taken as a number before it was kept as
    // text.
    EXPECT_EQ(Text("typeof main.got + ' ' + main.got"), "string 12.5");
    EXPECT_TRUE(Eval("main.none === null").toBoolean());
    // The C++ side must read the same text that the script stored.
    EXPECT_EQ(engine->LoadValue("scores", "best"), "12.5");
}

TEST_F(GeneratedProgramFixture, InDebugModeAFailingCommandReportsItsNode)
{
    // Has to be set before `Play`, which copies it to the parser; changing it later would not
    // affect a program already translated.
    debug = true;
    Play(R"(<Var var="hits" value="0"/><Set var="hits" value="nothing.here.deep"/><Increment var="hits" value="2"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);

    // Exactly one report is expected, from the Set that reads through an undefined name. It is an
    // assertion because the next lines index the first element. The failed Set leaves hits at 0,
    // so the Increment brings it to 2.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TypeError"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("<Set"), std::string::npos) << errors[0];
    // The rest of the program ran.
    EXPECT_EQ(Text("main.hits"), "2");
}

// A few lines of project each, the variable the program leaves, and its value once playing.
struct ProgramCase {
    // Becomes the last part of the test's name, so it must be unique within its table and use only
    // characters GoogleTest accepts there.
    const char* name;
    // The children of the project's root; an empty string plays a project with nothing in it.
    const char* project;
    // Evaluated as script once the game plays and turned into text, so several values can be
    // checked at once by joining them.
    const char* expression;
    // Compared as text, so a boolean is written `true` and a number as the script prints it.
    const char* expected;
};

// Adds only the parameter interface, because the fixture already derives from `::testing::Test`;
// `TestWithParam` would bring in a second copy of that base.
class GeneratedProgramCases : public GeneratedProgramFixture, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(GeneratedProgramCases, PlaysAndLeavesItsVariables)
{
    Play(GetParam().project);
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    // Gives blocks that run in later slices time to finish before the variable is read.
    Advance(50);
    EXPECT_EQ(Text(GetParam().expression), GetParam().expected) << program;
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

// In Variables, a goes 1, 5, 7 and t becomes x followed by 7. The For loops exclude their upper
// bound, so 0 to 4 makes four passes. In IfElseIfElse a score of 2 fails `gt` 5 and matches `eq`
// 2. In BrokenCommandsCostOnlyThemselves the Wait without seconds never adds its 100, and the text
// `1)` is stored as it stands. Rows whose project contains a parenthesis followed by a quote need
// the longer raw string delimiter, or the literal would end early.
const ProgramCase kPrograms[] = {
    {"Variables", R"(<Var var="a" value="1"/><Set var="a" value="5"/><Increment var="a" value="2"/>
<Var var="t" value="x"/><Set var="t" value="t+a"/>)",
     "main.a + ',' + main.t", "7,x7"},
    {"CallRunsTheFunction", R"(<Var var="hits" value="0"/>
<Function name="bump"><Increment var="hits" value="1"/></Function>
<Level name="one"><Call funcName="bump"/><Call funcName="bump"/></Level>)",
     "main.hits", "2"},
    {"FunctionWithoutParametersAssigns", R"(<Var var="hits" value="0"/>
<Function name="bump"><Set var="hits" value="4"/><Increment var="hits" value="1"/></Function>
<Level name="one"><Call funcName="bump"/></Level>)",
     "main.hits", "5"},
    {"IfElseIfElse", R"(<Var var="score" value="2"/><Var var="seen" value="0"/>
<Level name="one"><If var="score" gt="5"><Set var="seen" value="1"/>
<ElseIf var="score" eq="2"><Set var="seen" value="2"/></ElseIf><Else><Set var="seen" value="3"/></Else></If></Level>)",
     "main.seen", "2"},
    {"ForCountsItsPasses", R"(<Var var="n" value="0"/>
<Level name="one"><For var="i" from="0" to="4"><Increment var="n" value="1"/></For></Level>)",
     "main.n", "4"},
    {"ForMakesAnObjectEachPass", R"(<Level name="one"><For var="i" from="0" to="3"><Cube name="c"/></For></Level>)",
     "engine.GetModelByName('c') !== null", "true"},
    {"OnReadyRuns", R"(<Var var="ready" value="0"/><OnReady><Set var="ready" value="1"/></OnReady>)", "main.ready",
     "1"},
    {"ArrayAndSetArray", R"(<Array name="grid"/><SetArray name="grid" posX="2" posY="1" value="7"/>)",
     "main.grid[2][1]", "7"},
    {"MathStringAndRandomThroughTheEngine",
     R"~(<Var var="s" value="math.sqrt(16)"/><Var var="c" value="string.concat(s,2)"/>
<SetRandom min="3" max="3" integerNumbers="1"/><Level name="one"><Var var="n" value="random.random"/></Level>)~",
     "main.s + ',' + main.c + ',' + main.n", "4,42,3"},
    {"BrokenCommandsCostOnlyThemselves", R"~(<Var var="hits" value="0"/>
<Wait seconds=""><Increment var="hits" value="100"/></Wait>
<Var var="a=b;c" value="1"/><Set var="note" value="1)"/>
<Level name="one"><Increment var="hits" value="1"/></Level>)~",
     "main.hits + ',' + main.note", "1,1)"},
};

// Settings and members that a project reaches through the engine, each read back as the game sees it.
const ProgramCase kSurfaces[] = {
    {"PhysicsAutoSpeedOffByZero", R"(<Setup physicsAutoSpeed="0"/>)", "String(engine.physicsAutoSpeed)", "false"},
    {"PhysicsAutoSpeedOffByWord", R"(<Setup physicsAutoSpeed="false"/>)", "String(engine.physicsAutoSpeed)", "false"},
    {"PhysicsAutoSpeedOn", R"(<Setup physicsAutoSpeed="1"/>)", "String(engine.physicsAutoSpeed)", "true"},
    {"NamesInAnyLetters", R"(<Var var="größe" value="3"/><Cube name="Würfel"/>
<OnReady><Set var="Würfel.x" value="größe"/></OnReady>)",
     "main.Würfel.x + ',' + engine.GetModelByName('Würfel').x", "3,3"},
    {"MapHelpersOfMeshes", R"(<Cube name="box"/>)",
     "(function(d){ var n = main.box.DictionaryCount(d); main.box.DictionaryEmpty(d); "
     "return n + ',' + main.box.DictionaryCount(d); })({a: 1, b: 2})",
     "2,0"},
    {"LayerNamesAnObjectByItsKeys", "", "engine.frontLayer1.GetVarName({ab: 1, cd: 2})", "abcd"},
    {"FlatObjectsKnowTheirPlace", R"(<Label name="l" x="10" y="20" scaleX="2"/>)",
     "[main.l.scenePosition.x, main.l.scenePosition.y, isNaN(main.l.scenePosition.z), "
     "main.l.layer === engine.frontLayer1, main.l.scaleX, (main.l.pivotX = 4, main.l.pivotX)].join()",
     "10,20,true,true,2,4"},
    {"ContainerWithoutGeometry", R"(<Merge name="mg"/>)", "main.mg.geometry === null", "true"},
    {"PrimitiveGeometry", R"(<Torus name="t" radius="300" tubeRadius="20" segmentsR="12"/>)",
     "[main.t.geometry.radius, main.t.geometry.tubeRadius, main.t.geometry.segmentsR].join()", "300,20,12"},
    {"MaterialWithoutShadow", R"(<Material name="mat"/>)", "main.mat.GetShadowMapMethod() === null", "true"},
    {"MaterialsSurface", R"(<Material name="mat" color="255" alpha="0.5"/>)",
     "[main.mat.material.alpha, (main.mat.material.bothSides = true, main.mat.material.bothSides)].join()", "0.5,true"},
    {"OtherPlayersCopies", "",
     "[engine.multiplayer.isOtherPlayer({playerGuid: 'someone'}), engine.multiplayer.isOtherPlayer({playerGuid: ''}), "
     "engine.multiplayer.isOtherPlayer(null)].join()",
     "true,false,false"},
};

// The prefix keeps this table's tests apart from those of the other table, since both instantiate
// the same suite. Some rows change state inside the expression itself: the map helper counts two
// entries, empties the map and counts zero.
INSTANTIATE_TEST_SUITE_P(Surfaces, GeneratedProgramCases, ::testing::ValuesIn(kSurfaces),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Projects, GeneratedProgramCases, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// In debug mode every command that fails reports itself, so a family of commands that plays
// without a report calls only engine members that exist and accept what it gives them.
struct CommandFamily {
    const char* name;
    // No expected value goes with it: the family passes when nothing is reported and the game
    // still plays.
    const char* project;
};

class GeneratedCommandFamilies : public GeneratedProgramFixture, public ::testing::WithParamInterface<CommandFamily> {};

TEST_P(GeneratedCommandFamilies, PlayWithoutAFailingCommand)
{
    // Without debug mode a failing command would leave no report, and the empty error list below
    // would prove nothing.
    debug = true;
    Play(GetParam().project);
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    // Long enough for the slowest timed command in the families, the one-second Animate, as well
    // as the half-second Remove and the 0.1-second Wait, so failures in delayed commands are
    // caught too.
    Advance(1500);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors) << "\n" << program;
    EXPECT_EQ(engine->playStatus(), PlayStatus::Play);
}

// Commands that act on an object are nested inside it, as in a real project. Objects named by a
// command may come later in the text, as the second cube does for RotateTowards. In the last
// family the loop ends once n exceeds 3, that is after four passes from 0.
const CommandFamily kFamilies[] = {
    {"Primitives", R"(<Cube name="a" x="1" width="20"/><Sphere name="b" radius="5"/><Cylinder name="c"/><Cone name="d"/>
<Torus name="e"/><Plane name="f"/><Group name="g"><Cube name="h"/></Group>)"},
    {"OverlayControls", R"(<Joystick name="j" x="100"/><RoundButton name="rb" key="Up"/><Message name="m"/>)"},
    {"LightsAndMaterials", R"(<PointLight name="pl" x="10"/><DirectionalLight name="dl"/>
<Material name="mat" color="0xff0000"/><Cube name="a" texture="mat"/>)"},
    {"Settings", R"(<Setup frameRate="30"/><SetCamera fov="60" x="5"/><MoveCamera moveFarward="1"/>
<SetRandom min="1" max="2"/><CameraController name="cc" controllerType="1"/>)"},
    {"Actions", R"(<Cube name="a" collision="1" mass="1"><Impulse y="5"/><Force x="1"/><StopMotion/><ResetCollision/>
<RotateTowards targetObject="b"/><AddRayCast fromx="0" tox="10"/><RemoveAllRays/>
<Animate property="x" endValue="10" seconds="1"/></Cube><Cube name="b"/>)"},
    {"RemoveOnATimeOut", R"(<Cube name="a"><Timeout seconds="0.5"><Remove/></Timeout></Cube>)"},
    {"Tests", R"(<Var var="n" value="0"/><Joystick name="j"/><RoundButton name="rb"/>
<Level name="one"><IfKey key="Up"><Set var="n" value="1"/></IfKey><IfJoyPressed joyName="j" joyKey="Up"/>
<IfButtonPressed buttonName="rb"/></Level>)"},
    {"CollisionsAndSpawn",
     R"(<Cube name="a" collision="1"><IfCollision name="b"><Remove/></IfCollision><IfRayHit name="b"/>
<OnSpawn><Impulse y="1"/></OnSpawn></Cube><Cube name="b" collision="1"/>)"},
    {"LevelsLoopAndWait",
     R"(<Var var="n" value="0"/><Level name="one"><Loop until="n" gt="3"><Increment var="n" value="1"/></Loop>
<Wait seconds="0.1"><Increment var="n" value="10"/></Wait><IncrementLevel/></Level><Level name="two"><Cube name="x"/></Level>)"},
};

INSTANTIATE_TEST_SUITE_P(Commands, GeneratedCommandFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

TEST_F(GeneratedProgramFixture, MultiplayerCommandsReachThePlayersMultiplayerObject)
{
    Play(R"(<Cube guid="G3" name="box"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    // Only the presence of the functions is checked. Neither is called, so no connection is
    // attempted and the connected flag must still be false.
    EXPECT_EQ(Text("typeof engine.multiplayer.Connect"), "function");
    EXPECT_EQ(Text("typeof engine.multiplayer.SendMessage"), "function");
    EXPECT_FALSE(Eval("engine.multiplayer.isConnected").toBoolean());
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

TEST_F(GeneratedProgramFixture, WaitAndTimeOutTakeTheirSecondsAsAnExpression)
{
    // Each timeout adds its own power of ten, so the digits of hits tell which have fired. The
    // first waits 0.5 s and the second 2 s, read from a variable. The third would unbalance the
    // parentheses around its text, and the fourth names something that does not exist.
    Play(R"(<Var var="hits" value="0"/><Var var="delay" value="2"/>
<Timeout seconds="1/2"><Increment var="hits" value="1"/></Timeout>
<Timeout seconds="delay"><Increment var="hits" value="10"/></Timeout>
<Timeout seconds="delay)+(1"><Increment var="hits" value="100"/></Timeout>
<Timeout seconds="nothing/2"><Increment var="hits" value="1000"/></Timeout>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    // The checks fall at 450, 550, 2050 and 7050 ms, giving 0, 1, 11 and 11. The last one lies far
    // enough out to show a broken timeout that was merely late.
    Advance(450);
    EXPECT_EQ(Text("main.hits"), "0");
    Advance(100);
    EXPECT_EQ(Text("main.hits"), "1");
    Advance(1500);
    // The broken texts cost only their own commands.
    EXPECT_EQ(Text("main.hits"), "11");
    Advance(5000);
    EXPECT_EQ(Text("main.hits"), "11");
    // The unusable expression is dropped during translation, so its text must not reach the
    // program at all.
    EXPECT_EQ(program.find("nothing"), std::string::npos) << program;
}

TEST_F(GeneratedProgramFixture, ScriptsReadThePressedKeysAndTheErrorTextOfANode)
{
    Play(R"(<Cube name="box"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    engine->OnKeyDown(38);
    engine->OnKeyUp(40);
    // A pressed key reads true and a released one false. Key 37 was never touched, so its entry is
    // undefined, which `join` writes as nothing after the last comma.
    EXPECT_EQ(Text("[engine.keys[38], engine.keys[40], engine.keys[37]].join()"), "true,false,");
    // The project gives the cube no id, so the one stamped on its node is taken from the node's
    // text. `GetScriptError` uses it to find the element it quotes.
    const std::string id = Text("main.box.xmlNode.match(/ id=\"(\\d+)\"/)[1]");
    const std::string text = Text("engine.GetScriptError(" + id + ", 40)");
    EXPECT_NE(text.find("<Cube"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nScript Line Number: 40"), std::string::npos) << text;
    EXPECT_EQ(Text("engine.GetScriptError('')"), "");
}

TEST_F(GeneratedProgramFixture, AMaterialsOwnAlphaShowsUnlessTheObjectSetsOne)
{
    // Each cube has a material of its own, so the alpha set on puff cannot change what pane shows.
    Play(R"(<Material name="glass" color="255" alpha="0.5" alphaBlending="1"/>
<Material name="smoke" color="255" alpha="0.5" alphaBlending="1"/>
<Cube name="pane" texture="glass"/><Cube name="puff" texture="smoke" alpha="0.25"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    Advance(20);
    auto* pane = dynamic_cast<scene3d::Mesh*>(engine->GetModelByName("pane").get());
    auto* puff = dynamic_cast<scene3d::Mesh*>(engine->GetModelByName("puff").get());
    // Covers a missing object, one that is no mesh and a mesh without a material, each of which
    // would make the reads below dereference null.
    ASSERT_TRUE(pane && pane->material());
    ASSERT_TRUE(puff && puff->material());
    EXPECT_FLOAT_EQ(pane->material()->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(puff->material()->alpha(), 0.25f);
}

}  // namespace
}  // namespace torvane::testing
