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

    const GameObjectPtr box = engine->GetModelByName("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(engine->GetModelByGuid("G3"), box);
    EXPECT_EQ(engine->GetModelById(Eval("main.box.id").toInt32()), box);
    EXPECT_EQ(box->className(), "MyCube");

    const GameObjectPtr lid = engine->GetModelByGuid("G6");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(engine->GetModelByName("lid"), lid);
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
    auto* mesh = dynamic_cast<scene3d::Mesh*>(engine->GetModelByName("box").get());
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->hasPointerListener(scene3d::PointerEventType::Click));

    mesh->dispatchPointerEvent(scene3d::PointerEvent{scene3d::PointerEventType::Click, mesh});
    Advance(1);
    EXPECT_EQ(Text("main.hits"), "1");
    EXPECT_FALSE(mesh->hasPointerListener(scene3d::PointerEventType::MouseDown));
}

TEST_F(GeneratedProgramFixture, ATimeOutFiresOnceWhenItsSecondsHavePassed)
{
    Play(R"(<Var var="hits" value="0"/><Timeout seconds="2"><Increment var="hits" value="10"/></Timeout>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);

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
    EXPECT_EQ(programRuns, 1);

    Advance(1010);
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    EXPECT_EQ(programRuns, 2);
    // A new run: its variables start again and its objects are registered anew.
    EXPECT_EQ(Text("main.hits"), "0");
    EXPECT_NE(engine->GetModelByName("box"), nullptr);

    // Outside a run the command does nothing.
    engine->Stop(true, false);
    Advance(10);
    const int runs = programRuns;
    Eval("engine.RestartGame()");
    Advance(100);
    EXPECT_EQ(programRuns, runs);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

TEST_F(GeneratedProgramFixture, SaveAndLoadKeepValuesAsTextInTheLocalStore)
{
    Play(R"(<Var var="got" value="0"/><Var var="none" value="0"/>
<Save file="scores" fileKey="best" value="12.50"/>
<Load target="got" file="scores" fileKey="best"/><Load target="none" file="scores" fileKey="never"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);

    EXPECT_EQ(Text("typeof main.got + ' ' + main.got"), "string 12.5");
    EXPECT_TRUE(Eval("main.none === null").toBoolean());
    EXPECT_EQ(engine->LoadValue("scores", "best"), "12.5");
}

TEST_F(GeneratedProgramFixture, InDebugModeAFailingCommandReportsItsNode)
{
    debug = true;
    Play(R"(<Var var="hits" value="0"/><Set var="hits" value="nothing.here.deep"/><Increment var="hits" value="2"/>)");
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TypeError"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("<Set"), std::string::npos) << errors[0];
    // The rest of the program ran.
    EXPECT_EQ(Text("main.hits"), "2");
}

// A few lines of project each, the variable the program leaves, and its value once playing.
struct ProgramCase {
    const char* name;
    const char* project;
    const char* expression;
    const char* expected;
};

class GeneratedProgramCases : public GeneratedProgramFixture, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(GeneratedProgramCases, PlaysAndLeavesItsVariables)
{
    Play(GetParam().project);
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    Advance(50);
    EXPECT_EQ(Text(GetParam().expression), GetParam().expected) << program;
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

const ProgramCase kPrograms[] = {
    {"Variables", R"(<Var var="a" value="1"/><Set var="a" value="5"/><Increment var="a" value="2"/>
<Var var="t" value="x"/><Set var="t" value="t+a"/>)", "main.a + ',' + main.t", "7,x7"},
    {"CallRunsTheFunction", R"(<Var var="hits" value="0"/>
<Function name="bump"><Increment var="hits" value="1"/></Function>
<Level name="one"><Call funcName="bump"/><Call funcName="bump"/></Level>)", "main.hits", "2"},
    {"FunctionWithoutParametersAssigns", R"(<Var var="hits" value="0"/>
<Function name="bump"><Set var="hits" value="4"/><Increment var="hits" value="1"/></Function>
<Level name="one"><Call funcName="bump"/></Level>)", "main.hits", "5"},
    {"IfElseIfElse", R"(<Var var="score" value="2"/><Var var="seen" value="0"/>
<Level name="one"><If var="score" gt="5"><Set var="seen" value="1"/>
<ElseIf var="score" eq="2"><Set var="seen" value="2"/></ElseIf><Else><Set var="seen" value="3"/></Else></If></Level>)",
     "main.seen", "2"},
    {"ForCountsItsPasses", R"(<Var var="n" value="0"/>
<Level name="one"><For var="i" from="0" to="4"><Increment var="n" value="1"/></For></Level>)", "main.n", "4"},
    {"ForMakesAnObjectEachPass", R"(<Level name="one"><For var="i" from="0" to="3"><Cube name="c"/></For></Level>)",
     "engine.GetModelByName('c') !== null", "true"},
    {"OnReadyRuns", R"(<Var var="ready" value="0"/><OnReady><Set var="ready" value="1"/></OnReady>)", "main.ready", "1"},
    {"ArrayAndSetArray", R"(<Array name="grid"/><SetArray name="grid" posX="2" posY="1" value="7"/>)",
     "main.grid[2][1]", "7"},
    {"MathStringAndRandomThroughTheEngine", R"~(<Var var="s" value="math.sqrt(16)"/><Var var="c" value="string.concat(s,2)"/>
<SetRandom min="3" max="3" integerNumbers="1"/><Level name="one"><Var var="n" value="random.random"/></Level>)~",
     "main.s + ',' + main.c + ',' + main.n", "4,42,3"},
    {"BrokenCommandsCostOnlyThemselves", R"~(<Var var="hits" value="0"/>
<Wait seconds=""><Increment var="hits" value="100"/></Wait>
<Var var="a=b;c" value="1"/><Set var="note" value="1)"/>
<Level name="one"><Increment var="hits" value="1"/></Level>)~", "main.hits + ',' + main.note", "1,1)"},
};

INSTANTIATE_TEST_SUITE_P(Projects, GeneratedProgramCases, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// In debug mode every command that fails reports itself, so a family of commands that plays
// without a report calls only engine members that exist and accept what it gives them.
struct CommandFamily {
    const char* name;
    const char* project;
};

class GeneratedCommandFamilies : public GeneratedProgramFixture,
                                 public ::testing::WithParamInterface<CommandFamily> {};

TEST_P(GeneratedCommandFamilies, PlayWithoutAFailingCommand)
{
    debug = true;
    Play(GetParam().project);
    ASSERT_TRUE(RunUntilPlaying()) << ::testing::PrintToString(errors);
    Advance(1500);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors) << "\n" << program;
    EXPECT_EQ(engine->playStatus(), PlayStatus::Play);
}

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
    {"CollisionsAndSpawn", R"(<Cube name="a" collision="1"><IfCollision name="b"><Remove/></IfCollision><IfRayHit name="b"/>
<OnSpawn><Impulse y="1"/></OnSpawn></Cube><Cube name="b" collision="1"/>)"},
    {"LevelsLoopAndWait", R"(<Var var="n" value="0"/><Level name="one"><Loop until="n" gt="3"><Increment var="n" value="1"/></Loop>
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
    EXPECT_EQ(Text("typeof engine.multiplayer.Connect"), "function");
    EXPECT_EQ(Text("typeof engine.multiplayer.SendMessage"), "function");
    EXPECT_FALSE(Eval("engine.multiplayer.isConnected").toBoolean());
}

}  // namespace
}  // namespace torvane::testing
