/*
 * Drives the gizmo through simulated pointer input and checks what happens to the attached object,
 * the project's XML and the camera controller. The fixture joins a fake stage, an engine, a view
 * and a gizmo that share one camera and one scene. Stage events carry presses, moves and releases,
 * while the view picks the handle under the pointer, so most drags feed both. Update must run
 * after attaching, so that the handles are in place to be picked, and again between a move and its
 * release. Edits land on the XML node whose id matches the object.
 */
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <pugixml.hpp>

#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "objects3d/MyCone.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyCylinder.hpp"
#include "objects3d/MyPlane.hpp"
#include "objects3d/MyVertex.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/View.hpp"
#include "scene/Gizmo.hpp"
#include "scene/MyCamera.hpp"
#include "scene/SceneEditTools.hpp"

using namespace torvane;
using torvane::testing::FakeStage;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Only the class name differs from a plain cube, which is enough for the gizmo to refuse it.
struct MergeCube : MyCube {
    std::string_view className() const override { return "MyMerge"; }
};

// A gizmo in a real view: the camera 500 units in front of the object, picking on screen pixels.
class GizmoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = std::make_shared<MyCamera>();
        camera->setPosition({0, 0, -500});
        EngineServices services;
        // Has to be set before the services are moved into the engine below.
        services.cameraObject = camera;
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(services));
        engine->OnContextCreated();
        scene = std::make_shared<scene3d::Node>();
        view = std::make_unique<scene3d::View>(scene, camera);
        view->setSurfaceSize(kWidth, kHeight);
        // Shares stagePtr with the tests, so whatever they dispatch on stagePointer reaches this
        // gizmo.
        gizmo = std::make_unique<Gizmo>(stage, stagePtr, camera);
        gizmo->setScene(scene);
        // Looks the node up at call time, so the document can be loaded afterwards. A node without
        // an id reads as -1 and does not match 7; an id that is not in the document yields an
        // empty node.
        gizmo->projectNode = [this](int id) {
            return document.find_node([id](pugi::xml_node n) { return n.attribute("id").as_int(-1) == id; });
        };
        // Holds just id and x, so any other attribute a test reads back, such as height or scaleY,
        // was written by the gizmo.
        document.load_string("<Plintor><cube id=\"7\" x=\"0\"/></Plintor>");
        // A disabled gizmo ignores Attach, so each fixture test starts with it enabled.
        gizmo->Enable();
    }

    // The default id 7 is that of the project's cube node. Objects made one after another in a
    // test share that node, whatever their class, and their edits go to the same attributes.
    template <class T = MyCube>
    std::shared_ptr<T> object(int id = 7)
    {
        auto mesh = std::make_shared<T>();
        mesh->setId(id);
        scene->addChild(mesh);
        engine->Add3DObject(id, mesh, nullptr, "");
        return mesh;
    }

    // The tip of a handle: set 0 the move arrows, 1 the rings, 2 the scale boxes.
    std::shared_ptr<scene3d::Node> tip(int set, int axis)
    {
        const auto& handleSet = gizmo->handleSet()->children()[set];
        // A ring is itself the mesh to pick; in the other sets each axis is a group whose second
        // child is the tip.
        if (set == 1) {
            return handleSet->children()[axis];
        }
        return handleSet->children()[axis]->children()[1];
    }
    // Maps clip space to pixels after the perspective divide. Y is flipped because pixels count
    // downward: (0, 0) becomes (400, 300), and (0.5, 0.5) becomes (600, 150). The point must lie
    // in front of the camera, or the divide mirrors it.
    glm::vec2 screenOf(const glm::vec3& scenePoint)
    {
        glm::vec4 c = camera->viewProjection() * glm::vec4(scenePoint, 1.0f);
        c /= c.w;
        return {(c.x + 1) / 2 * kWidth, (1 - c.y) / 2 * kHeight};
    }
    // Feeds both routes: the stage event gives the gizmo its drag position, and the view's move
    // picks the mesh under the pointer and so sets the hover.
    void pointerTo(glm::vec2 at)
    {
        stagePointer.dispatch(PointerPhase::Move, PointerInput{at});
        view->pointerMove(at);
    }
    // Hover over `at`, press, move the pointer by `by` and run one frame, release.
    void drag(glm::vec2 at, glm::vec2 by, bool release = true)
    {
        gizmo->Update();  // the handles follow the object
        pointerTo(at);
        gizmo->Update();
        stagePointer.dispatch(PointerPhase::Down, PointerInput{at});
        pointerTo(at + by);
        // Gives the drag a frame while the button is still down; after the release a frame moves
        // nothing.
        gizmo->Update();
        // Without a release the drag stays in progress, so the caller can look at its state and
        // must send the Up itself.
        if (release) {
            stagePointer.dispatch(PointerPhase::Up, PointerInput{at + by});
        }
    }
    // Drags a handle's tip, found where the handle shows on screen.
    void dragHandle(int set, int axis, glm::vec2 by, glm::vec3 offset = glm::vec3(0.0f), bool release = true)
    {
        // The tip's position is read on the next line, so the handles have to be brought up to the
        // object first. The offset is in scene units and shifts the point picked, while the drag
        // distance is in pixels.
        gizmo->Update();
        drag(screenOf(tip(set, axis)->scenePosition() + offset), by, release);
    }
    // Returns an empty string when the attribute does not exist, so a missing write fails the
    // comparison.
    std::string attribute(const char* name) { return document.child("Plintor").child("cube").attribute(name).value(); }

    // Members are destroyed in reverse order, so the gizmo goes before the view, the scene, the
    // engine and the stage it was built with.
    FakeStage stage;
    std::shared_ptr<PointerEvents> stagePtr = std::make_shared<PointerEvents>();
    // Bound to the object behind stagePtr, which therefore has to be declared first.
    PointerEvents& stagePointer = *stagePtr;
    std::shared_ptr<MyCamera> camera;
    std::unique_ptr<TorvaneEngine> engine;
    std::shared_ptr<scene3d::Node> scene;
    std::unique_ptr<scene3d::View> view;
    std::unique_ptr<Gizmo> gizmo;
    pugi::xml_document document;
};

}  // namespace

TEST_F(GizmoTest, HandlesSitThirtyUnitsFromTheCameraTowardTheObjectTurnedLikeIt)
{
    auto cube = object();
    cube->setRotationY(30);
    EXPECT_FALSE(gizmo->visible());
    gizmo->Attach(cube);
    EXPECT_TRUE(gizmo->visible());
    gizmo->Update();
    // The camera stands at z = -500 and looks along +Z at the origin, so 30 units toward the cube
    // is -470.
    EXPECT_NEAR(gizmo->handleSet()->position().z, -470, 1e-3);
    EXPECT_NEAR(gizmo->handleSet()->rotation().y, 30, 1e-3);
    // The X arrow's tip is picked where it shows, not the cube behind.
    auto hit = view->pickAt(screenOf(tip(0, 0)->scenePosition()));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->mesh, tip(0, 0));
}

TEST_F(GizmoTest, DraggingTheXArrowMovesTheObjectAlongItsGridRightOnly)
{
    struct Case {
        float turnY;
        glm::vec2 pointer;
        glm::vec3 expected;
        const char* x;  // the node's attribute
    };
    // 500 units away one pixel is one unit; the object follows the pointer however it is turned,
    // and only along its own right vector.
    for (const Case& c : {Case{0, {10, 0}, {10, 0, 0}, "10"}, Case{180, {10, 0}, {10, 0, 0}, "10"},
                          Case{0, {0, 10}, {-10, 0, 0}, "-10"}, Case{60, {10, 0}, {5, 0, -8.66f}, "5"}}) {
        SCOPED_TRACE("turned " + std::to_string(c.turnY));
        auto cube = object();
        cube->setRotationY(c.turnY);
        // Attaching the new cube replaces the one from the previous round, which has left the
        // scene but is still attached.
        gizmo->Attach(cube);
        dragHandle(0, 0, c.pointer);
        // At 60 degrees the right vector is (0.5, 0, -0.866), so 10 units along it give (5, 0,
        // -8.66). At 180 degrees it points left on screen, yet the cube still follows the pointer
        // to the right. Ten pixels down count as -10 along the arrow.
        EXPECT_LT(glm::distance(cube->position(), c.expected), 1e-3f);
        EXPECT_EQ(attribute("x"), c.x);
        EXPECT_EQ(attribute("y"), "0");
        scene->removeChild(*cube);
        // Takes the pointer off the handles so that the next round begins without a hover left
        // over.
        pointerTo({5, 5});
    }
}

TEST_F(GizmoTest, ADragStopsTheCameraControllerUntilTheRelease)
{
    auto cube = object();
    gizmo->Attach(cube);
    dragHandle(0, 1, {0, -20}, glm::vec3(0), false);
    EXPECT_TRUE(gizmo->mouseDown);
    EXPECT_FALSE(engine->cameraControllerEnable);
    EXPECT_NEAR(cube->y(), 20, 1e-3);  // 20 px up along the Y arrow
    // The release carries no position, yet it ends the drag and gives the camera controller back.
    stagePointer.dispatch(PointerPhase::Up, PointerInput{});
    EXPECT_FALSE(gizmo->mouseDown);
    EXPECT_TRUE(engine->cameraControllerEnable);
    // The action ends with the drag: more frames move nothing.
    pointerTo({0, 0});
    gizmo->Update();
    EXPECT_NEAR(cube->y(), 20, 1e-3);
}

TEST_F(GizmoTest, APressAwayFromTheHandlesStartsNoDrag)
{
    auto cube = object();
    gizmo->Attach(cube);
    // The path from (20, 20) to (120, 20) stays far from the handles, which show around the centre
    // at (400, 300).
    drag({20, 20}, {100, 0});
    EXPECT_FALSE(gizmo->over);
    EXPECT_TRUE(engine->cameraControllerEnable);
    EXPECT_EQ(cube->position(), glm::vec3(0));
}

TEST_F(GizmoTest, ScaleHandlesResizeWhereTheSizeIsFreeAndScaleElse)
{
    gizmo->SetGizmoType(GizmoType::scale);
    EXPECT_EQ(gizmo->GetGizmoTypeName(), "Scale");
    {
        auto cube = object();
        gizmo->Attach(cube);
        dragHandle(2, 1, {0, -10});  // up 10 px: the Y box makes the cube 10 lower
        // The cube starts 100 high and loses one unit for each pixel; its scale stays 1 because
        // the size took the change.
        EXPECT_NEAR(cube->size(scene3d::Dimension::Height), 90, 1e-3);
        EXPECT_EQ(cube->scaleY(), 1);
        EXPECT_EQ(attribute("height"), "90");
        scene->removeChild(*cube);
        pointerTo({5, 5});
    }
    {
        auto cone = object<MyCone>();
        gizmo->Attach(cone);
        dragHandle(2, 1, {0, -10});
        // For an object that is scaled, 100 pixels make a whole unit of scale: 1 - 10 / 100 = 0.9.
        EXPECT_NEAR(cone->scaleY(), 0.9, 1e-6);
        EXPECT_EQ(attribute("scaleY"), "0.9");
        scene->removeChild(*cone);
        pointerTo({5, 5});
    }
    {
        auto pivoted = object();
        // An axis offset moves even a cube, whose size is otherwise free, to scaling: 10 pixels
        // give 1.1.
        pivoted->setAxisOffset(1, 10);
        gizmo->Attach(pivoted);
        dragHandle(2, 0, {10, 0});
        EXPECT_NEAR(pivoted->scaleX(), 1.1, 1e-6);
        scene->removeChild(*pivoted);
        pointerTo({5, 5});
    }
    {
        auto plane = object<MyPlane>();
        const double before = plane->size(scene3d::Dimension::Height);
        gizmo->Attach(plane);
        // The Z box points away from the camera; pick it a little off its centre line.
        dragHandle(2, 2, {0, 10}, {0.3f, 0.3f, 0});
        // For a plane the Z handle drives the height, and a drag down the screen makes it larger.
        EXPECT_NEAR(plane->size(scene3d::Dimension::Height), before + 10, 1e-3);
    }
}

TEST_F(GizmoTest, RingsTurnTheObjectAboutTheirAxis)
{
    gizmo->SetGizmoTypeByName("ROTATE");
    auto cube = object();
    gizmo->Attach(cube);
    gizmo->Update();
    // The Z ring faces the camera: pick it half way between its X and Y points.
    const glm::vec3 centre = gizmo->handleSet()->position();
    // The ring has a radius of 4, and 4 times the cosine of 45 degrees is 2.828. Picking there
    // keeps clear of the points where the other two rings cross it. Ten pixels to the right turn
    // the cube by -1 degree, a tenth of a degree each.
    drag(screenOf(centre + glm::vec3(2.828f, 2.828f, 0)), {10, 0});
    EXPECT_NEAR(cube->rotationZ(), -1, 1e-3);
    EXPECT_NEAR(cube->rotationX(), 0, 1e-3);
    EXPECT_EQ(attribute("rotationZ"), "-1");
}

TEST_F(GizmoTest, MergeGroupsAreRefusedAndEscDetaches)
{
    auto cube = object();
    gizmo->Attach(cube);
    auto merge = object<MergeCube>(8);
    gizmo->Attach(merge);
    // A refused mesh leaves the earlier attachment as it was.
    EXPECT_EQ(gizmo->GetAttached(), cube);
    EXPECT_FALSE(Gizmo::ValidMesh(merge.get()));
    // Null counts as valid, so the check alone does not show that there is a mesh.
    EXPECT_TRUE(Gizmo::ValidMesh(nullptr));

    gizmo->Attach(cube);
    gizmo->OnEscape();
    EXPECT_EQ(gizmo->GetAttached(), nullptr);
    EXPECT_FALSE(gizmo->visible());
}

TEST_F(GizmoTest, WhileAttachedPressesDoNotReachLaterStageListeners)
{
    int later = 0;
    // Registered after SetUp built and enabled the gizmo, so this listener comes later in line. It
    // counts the first press, when nothing is attached, and misses the second.
    stagePointer.on(PointerPhase::Down, [&](PointerInput&) { ++later; });
    stagePointer.dispatch(PointerPhase::Down, PointerInput{});
    stagePointer.dispatch(PointerPhase::Up, PointerInput{});
    EXPECT_EQ(later, 1);
    gizmo->Attach(object());
    stagePointer.dispatch(PointerPhase::Down, PointerInput{});
    stagePointer.dispatch(PointerPhase::Up, PointerInput{});
    EXPECT_EQ(later, 1);
}

TEST_F(GizmoTest, NothingAttachesWhileDisabled)
{
    gizmo->Disable();
    gizmo->Attach(object());
    EXPECT_EQ(gizmo->GetAttached(), nullptr);
    // Disabling takes the whole handle set out of the scene, not just out of sight; enabling puts
    // it back under the same root.
    EXPECT_EQ(gizmo->handleSet()->parent(), nullptr);
    gizmo->Enable();
    EXPECT_EQ(gizmo->handleSet()->parent(), scene.get());
}

TEST_F(GizmoTest, RecorderMergesStepsOfAKindAndReplaysMovesTurnsAndScales)
{
    auto cube = object();
    gizmo->Attach(cube);
    gizmo->StartRecord();
    gizmo->GridUpdate();
    gizmo->GridUpdate();
    gizmo->GridMove(10, 0, 0);
    gizmo->GridMove(5, 2, 0);
    gizmo->GridScale(10, 0, 0);
    gizmo->GridResize(5, 0, 0);
    gizmo->GridRotate(0, 30, 0);
    gizmo->StopRecord();
    gizmo->GridMove(100, 0, 0);  // not recorded
    // Seven calls become five steps, because neighbours of the same kind merge: the two updates
    // into one, and the two moves into (10 + 5, 0 + 2, 0). The order is update, move, scale,
    // resize, rotate.
    ASSERT_EQ(gizmo->gizmoRecordList.size(), 5u);
    EXPECT_EQ(gizmo->gizmoRecordList[0].stepType, GizmoRecordStepType::Update);
    EXPECT_EQ(gizmo->gizmoRecordList[1].stepType, GizmoRecordStepType::Move);
    EXPECT_EQ(*gizmo->gizmoRecordList[1].data, glm::dvec3(15, 2, 0));
    EXPECT_EQ(gizmo->gizmoRecordList[3].stepType, GizmoRecordStepType::Resize);
    EXPECT_TRUE(gizmo->hasRecord());

    MyCube other;
    // The target is passed in and need not be attached or registered. The replay starts from its
    // own values, so the recorded scale of 10 gives 1 + 10 / 100 = 1.1.
    gizmo->ApplyRecord(other);
    EXPECT_NEAR(other.x(), 15, 1e-4);
    EXPECT_NEAR(other.y(), 2, 1e-4);
    EXPECT_NEAR(other.scaleX(), 1.1, 1e-6);
    EXPECT_NEAR(other.rotationY(), 30, 1e-3);
    EXPECT_NEAR(other.size(scene3d::Dimension::Width), 100, 1e-6);  // resizes are not replayed

    gizmo->DeleteRecord();
    EXPECT_FALSE(gizmo->hasRecord());
}

TEST_F(GizmoTest, TheSameHandleDragsAgainWithoutLeavingIt)
{
    auto cube = object();
    gizmo->Attach(cube);
    // A drag of zero pixels leaves the pointer resting on the arrow's tip with the hover set.
    dragHandle(0, 0, {0, 0});
    const glm::vec2 at = stagePointer.position();
    stagePointer.dispatch(PointerPhase::Down, PointerInput{at});
    // Sent to the stage only, so no new pick takes place: the second drag relies on the hover
    // having outlived the first release.
    stagePointer.dispatch(PointerPhase::Move, PointerInput{at + glm::vec2(7, 0)});
    gizmo->Update();
    stagePointer.dispatch(PointerPhase::Up, PointerInput{});
    EXPECT_NEAR(cube->x(), 7, 1e-3);
}

TEST_F(GizmoTest, AReleaseOnACopyArrowAsksTheHostForACopyThatWay)
{
    gizmo->SetGizmoType(GizmoType::copy);
    EXPECT_EQ(gizmo->GetGizmoTypeName(), "");
    std::vector<std::string> copies;
    // The gizmo only reports the object and a direction name; making the copy is up to the host.
    gizmo->funcCopy = [&](const GameObjectPtr& object, const std::string& direction) {
        EXPECT_EQ(object, gizmo->GetAttached());
        copies.push_back(direction);
    };
    auto cube = object();
    gizmo->Attach(cube);
    gizmo->Update();
    for (int arrow : {3, 0}) {  // "Left", then "Right"
        // Set 3 holds the copy arrows. They answer to the view's pointer events on the mesh, so no
        // stage press or gizmo frame is involved.
        const glm::vec2 at = screenOf(tip(3, arrow)->scenePosition());
        view->pointerMove(at);
        view->pointerDown(at);
        view->pointerUp(at);
    }
    EXPECT_EQ(copies, (std::vector<std::string>{"Left", "Right"}));
    EXPECT_EQ(cube->position(), glm::vec3(0));
}

TEST(GizmoSelectionTest, AClickInPlaceOnAMeshInEditModeAttachesIt)
{
    FakeStage stage;
    auto camera = std::make_shared<MyCamera>();
    auto gizmo = std::make_unique<Gizmo>(stage, std::make_shared<PointerEvents>(), camera);
    // Stays usable after the move below, since only ownership passes to the edit tools and the
    // gizmo itself does not move.
    Gizmo& g = *gizmo;
    g.setScene(std::make_shared<scene3d::Node>());
    EngineServices services;
    services.cameraObject = camera;
    services.editTools = std::make_unique<SceneEditTools>(std::move(gizmo), camera);
    TorvaneEngine engine(
        stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(services));
    engine.OnContextCreated();

    engine.UpdateScript(ResetCamera::No, Running::Yes);  // a running game: its objects keep the pointer to themselves
    ASSERT_TRUE(engine.running());
    auto game = std::make_shared<MyCube>();
    // Called during a running game this adds no listener; the cube made after the stop gets its
    // listeners from the same call.
    game->EnableGizmo();
    EXPECT_FALSE(game->hasPointerListener(scene3d::PointerEventType::MouseDown));

    engine.UpdateScript(ResetCamera::No, Running::No);
    auto cube = std::make_shared<MyCube>();
    cube->EnableGizmo();
    // Sends the events straight to the cube without picking, so only the pointer positions, the
    // last field, tell a click from a drag.
    auto click = [&](glm::vec2 down, glm::vec2 up) {
        cube->dispatchPointerEvent({scene3d::PointerEventType::MouseDown, cube.get(), {}, {}, {}, {}, down});
        cube->dispatchPointerEvent({scene3d::PointerEventType::MouseUp, cube.get(), {}, {}, {}, {}, up});
    };
    click({100, 100}, {100, 100});  // outside edit mode a click selects nothing
    EXPECT_EQ(g.GetAttached(), nullptr);

    engine.EnableEdit(true);
    ASSERT_TRUE(g.enabled());
    // Here both coordinates change, by 30 and 40, which rules out a click. In the next call x
    // stays the same, and that is enough to attach.
    click({100, 100}, {130, 140});  // a camera drag across the object
    EXPECT_EQ(g.GetAttached(), nullptr);
    click({100, 100}, {100, 140});  // in place on one axis
    EXPECT_EQ(g.GetAttached(), cube);
}

TEST_F(GizmoTest, VertexTracersShowOnlyInVertexModeAtTheHitAlongItsNormal)
{
    scene3d::PointerEvent hit;
    hit.scenePosition = {10, 20, 30};
    hit.sceneNormal = {1, 0, 0};
    gizmo->OnObjectMouseOver(hit);
    EXPECT_FALSE(gizmo->locationTracer()->visible());

    gizmo->SetGizmoType(GizmoType::vertex);
    gizmo->OnObjectMouseOver(hit);
    gizmo->OnObjectMouseMove(hit);
    EXPECT_TRUE(gizmo->locationTracer()->visible());
    EXPECT_TRUE(gizmo->normalTracer()->visible());
    EXPECT_EQ(gizmo->locationTracer()->position(), hit.scenePosition);
    // The line's far end lies 25 units out along the normal.
    const auto& line = gizmo->normalTracer()->children()[0];
    // The tracer's local Y axis is turned onto the normal, so (0, 25, 0) lands at (10 + 25, 20,
    // 30).
    const glm::vec3 end = glm::vec3(gizmo->normalTracer()->sceneTransform() * glm::vec4(0, 25, 0, 1));
    EXPECT_LT(glm::distance(end, glm::vec3(35, 20, 30)), 1e-3f);
    // The line runs out from the point under the pointer and must not be picked in place of the
    // object.
    EXPECT_FALSE(static_cast<scene3d::Mesh&>(*line).mouseEnabled());

    gizmo->OnObjectMouseOut(hit);
    EXPECT_FALSE(gizmo->locationTracer()->visible());
    EXPECT_FALSE(gizmo->normalTracer()->visible());
}

TEST_F(GizmoTest, VertexModeDragsTheNearestVerticesAndWritesThemWithTwoDecimals)
{
    gizmo->SetGizmoType(GizmoType::vertex);
    auto cube = object();
    scene3d::PointerEvent hit;
    hit.scenePosition = {50, 50, -50};  // a corner of the 100-unit cube
    hit.sceneNormal = {0, 0, -1};
    // Has to come before Attach, which picks the vertices nearest to the last hit point.
    gizmo->OnObjectMouseMove(hit);
    gizmo->Attach(cube);
    ASSERT_EQ(gizmo->vertexList().size(), 3u);  // the corner of each of its three faces

    // A pixel is worth one unit at distance 500 and less when closer. The corner is about 455.52
    // away, so 10 pixels give 9.11 after rounding to two decimals, and x becomes 59.11.
    const double step = std::round(10 * glm::distance(glm::vec3(0, 0, -500), hit.scenePosition) / 500 * 100) / 100;
    dragHandle(0, 0, {10, 0});
    EXPECT_TRUE(cube->vertexDirty);
    EXPECT_EQ(cube->position(), glm::vec3(0));  // the object itself stays
    EXPECT_NEAR(gizmo->vertexList().front()->Get().x, 50 + step, 1e-4);

    const pugi::xml_node list = document.child("Plintor").child("cube").child("VertexList");
    ASSERT_TRUE(list);
    int entries = 0;
    char x[16];
    std::snprintf(x, sizeof x, "%.2f", 50 + step);
    for (pugi::xml_node v : list.children("Vertex")) {
        ++entries;
        // The default of -1 makes a missing num fail instead of passing as 0.
        EXPECT_EQ(v.attribute("num").as_int(-1), 0);
        EXPECT_STREQ(v.attribute("x").value(), x);
        EXPECT_STREQ(v.attribute("y").value(), "50.00");
        EXPECT_STREQ(v.attribute("z").value(), "-50.00");
    }
    EXPECT_EQ(entries, 3);
    // A second drag updates the same entries.
    dragHandle(0, 0, {10, 0});
    EXPECT_EQ(std::distance(list.children("Vertex").begin(), list.children("Vertex").end()), 3);
}
