/*
 * The camera controller is exercised through its named properties, as a command would set them,
 * and judged by where the camera stands and looks. The fixture joins a camera, its controller and
 * an engine on a manual clock; tests register targets, send keys through the engine and pointer
 * events through the view and the stage, then step frames. Position and look are smoothed in
 * several modes, so a test either runs enough frames to settle or checks what must hold
 * throughout. The last two tests cover how the smoothing follows the frame rate and the smoothing
 * function itself.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/FPSCounter.hpp"
#include "engine/MyKeyboard.hpp"
#include "engine/support/FakeServices.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "objects3d/MyCube.hpp"
#include "overlay/MyJoystick.hpp"
#include "scene/MyCameraController.hpp"

using namespace torvane;
using torvane::testing::FakeStage;

namespace {

// A cube that the camera controller takes for a vehicle.
struct VehicleCube : MyCube {
    // The class name is the one thing that differs from a plain cube, and it is enough for the
    // controller to apply its vehicle settings.
    std::string_view className() const override { return "MyVehicle"; }
};

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 0.05f)
{
    EXPECT_LT(glm::distance(actual, expected), tolerance)
        << "at (" << actual.x << ", " << actual.y << ", " << actual.z << "), wanted (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// The camera and its controller on an engine whose only service is that camera, on a manual clock.
class MyCameraControllerTest : public ::testing::Test {
protected:
    // The camera takes ownership of the controller, so the raw pointer is taken before the move
    // and stays valid while the camera keeps that controller.
    void SetUp() override
    {
        camera = std::make_shared<MyCamera>();
        EngineServices services;
        services.cameraObject = camera;
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(services));
        engine->OnContextCreated();
        auto owned = std::make_unique<MyCameraController>(*camera, stage, viewPtr, stagePtr);
        controller = owned.get();
        camera->setCameraController(std::move(owned));
    }
    // The joystick flag is static and would otherwise carry over into the next test.
    void TearDown() override { MyJoystick::isJoystickDown = false; }

    // Name and id are set before the cube is registered, because the controller finds its target
    // by name through the engine. A ready-made cube can be passed in, such as the vehicle.
    std::shared_ptr<MyCube> target(const std::string& name, int id, std::shared_ptr<MyCube> cube = nullptr)
    {
        if (!cube) {
            cube = std::make_shared<MyCube>();
        }
        cube->setName(name);
        cube->setId(id);
        engine->Add3DObject(id, cube, nullptr, "");
        return cube;
    }
    // The name must be one the keyboard knows, since the looked-up code is dereferenced unchecked.
    void key(const char* name, bool down)
    {
        const int code = *MyKeyboard::code(name);
        down ? engine->OnKeyDown(code) : engine->OnKeyUp(code);
    }
    // The clock moves on before the update, so timers due within those 16 ms have run by the time
    // the controller looks.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            stage.advance(16);
            controller->update();
        }
    }
    // The press and release helpers read the stage's last pointer position, so a call to this one
    // decides where they happen.
    void pointerTo(float x, float y) { stagePointer.dispatch(PointerPhase::Move, PointerInput{{x, y}}); }
    void pressView() { view.dispatch(PointerPhase::Down, PointerInput{stagePointer.position()}); }
    void releaseStage() { stagePointer.dispatch(PointerPhase::Up, PointerInput{stagePointer.position()}); }

    FakeStage stage;
    std::shared_ptr<PointerEvents> viewPtr = std::make_shared<PointerEvents>();
    std::shared_ptr<PointerEvents> stagePtr = std::make_shared<PointerEvents>();
    // The references are bound to the objects made just above, so the two pointers have to be
    // declared first.
    PointerEvents& view = *viewPtr;
    PointerEvents& stagePointer = *stagePtr;
    std::shared_ptr<MyCamera> camera;
    std::unique_ptr<TorvaneEngine> engine;
    MyCameraController* controller = nullptr;
};

}  // namespace

TEST_F(MyCameraControllerTest, FollowKeepsItsDistanceBehindAMovingTarget)
{
    auto car = target("car", 1);
    controller->set("controllerType", "follow");
    controller->set("lookAtObject", "car");
    controller->set("distance", 300);
    controller->set("tiltAngle", 0);
    for (int i = 0; i < 200; ++i) {
        car->setZ(car->z() + 10);
        frames(1);
        // The distance must hold on each frame, even while the camera's direction is still
        // catching up with the car.
        ASSERT_NEAR(glm::distance(camera->position(), car->position()), 300.0f, 0.01f) << "frame " << i;
    }
    expectNear(camera->position(), car->position() + glm::vec3(0, 0, -300));
    // Turned to face +X, the car has the camera on its -X side after a while.
    car->setRotationY(90);
    frames(200);
    expectNear(camera->position(), car->position() + glm::vec3(-300, 0, 0));
    expectNear(camera->forwardVector(), glm::vec3(1, 0, 0), 1e-3f);
}

TEST_F(MyCameraControllerTest, HoverTurnsAroundItsTargetByItsPanAndIgnoresDrags)
{
    auto hub = target("hub", 1);
    hub->setPosition({100, 0, 0});
    controller->set("controllerType", "hover");
    controller->set("lookAtObject", "hub");
    // A single frame is enough: the hover takes its first place at once instead of gliding there.
    frames(1);
    // Behind the target at pan 180, 30 degrees up, 250 away.
    const double r = 3.14159265358979323846 / 180.0;
    // With 250 as the distance the height is 250 * sin 30 = 125 and the way back is 250 * cos 30,
    // about 216.5. The 100 is the target's own x.
    const glm::vec3 behind(100, 125, float(-250 * std::cos(30 * r)));
    expectNear(camera->position(), behind);

    // Drag look is the first-person camera's: a drag leaves the hover where it is.
    pointerTo(10, 10);
    pressView();
    stage.advance(1);
    pointerTo(110, 10);
    frames(50);
    releaseStage();
    expectNear(camera->position(), behind);

    controller->hoverController().panAngle = 210;
    // Unlike the first placement, a changed pan is approached over frames. The camera ends at the
    // target plus about (-108.3, 125, -187.5).
    frames(300);
    const glm::vec3 expected = hub->position() + 250.0f * glm::vec3(float(std::sin(210 * r) * std::cos(30 * r)), 0.5f,
                                                                    float(std::cos(210 * r) * std::cos(30 * r)));
    expectNear(camera->position(), expected);
    expectNear(camera->forwardVector(), glm::normalize(hub->position() - camera->position()), 1e-3f);
}

TEST_F(MyCameraControllerTest, FirstPersonWalksAndStrafesWithKeysAlongItsPan)
{
    controller->set("controllerType", "firstPerson");
    const glm::vec3 start = camera->position();
    key("Up", true);
    frames(10);
    // Ten frames at the default speed of 5 make 50.
    expectNear(camera->position(), start + glm::vec3(0, 0, 50));
    EXPECT_TRUE(controller->keyDown);
    key("Up", false);
    key("D", true);
    frames(4);
    expectNear(camera->position(), start + glm::vec3(20, 0, 50));
    key("D", false);
    // `keyDown` is refreshed by the update, so the release shows one frame later.
    frames(1);
    EXPECT_FALSE(controller->keyDown);

    // Turned to face +X, "Up" walks along +X on the ground even when looking down.
    controller->set("panAngle", 90);
    controller->set("tiltAngle", 45);
    // Lets the look settle first, so that the walk is measured from a camera that already faces
    // +X.
    frames(100);
    const glm::vec3 before = camera->position();
    key("W", true);
    frames(2);
    // Two frames cover the full 10. Had the walk followed the 45 degree look it would have covered
    // about 7 on the ground.
    expectNear(camera->position(), before + glm::vec3(10, 0, 0));
    EXPECT_NEAR(camera->rotation().x, 45, 0.01);
    EXPECT_NEAR(camera->rotation().y, 90, 0.01);
}

TEST_F(MyCameraControllerTest, FlyModeMovesAlongTheCamerasOwnForwardAxis)
{
    controller->set("controllerType", "firstPerson");
    controller->set("flyMode", true);
    controller->set("tiltAngle", 90);  // limited to 80
    frames(100);
    const glm::vec3 before = camera->position();
    key("Up", true);
    frames(1);
    const double r = 3.14159265358979323846 / 180.0;
    // One step of 5 along the limited look of 80 degrees: about 4.92 down and 0.87 forward. An
    // unlimited 90 would give no forward part.
    expectNear(camera->position(), before + 5.0f * glm::vec3(0, float(-std::sin(80 * r)), float(std::cos(80 * r))));
}

TEST_F(MyCameraControllerTest, DragLookTurnsThreeTenthsOfADegreePerPixelFromTheDragStart)
{
    controller->set("controllerType", "firstPerson");
    pointerTo(100, 100);
    pressView();
    // The drag does not begin within the press but on a timer just after it, so the clock must
    // move before the pointer does.
    stage.advance(1);
    pointerTo(200, 150);
    frames(1);
    // 100 pixels across times 0.3 is 30 degrees, and 50 down gives 15. After the release, a
    // further 200 pixels change nothing.
    EXPECT_DOUBLE_EQ(controller->panAngle(), 30);
    EXPECT_DOUBLE_EQ(controller->tiltAngle(), 15);
    releaseStage();
    pointerTo(400, 150);
    frames(1);
    EXPECT_DOUBLE_EQ(controller->panAngle(), 30);
}

TEST_F(MyCameraControllerTest, APressOnTheJoystickStartsNoLookDrag)
{
    controller->set("controllerType", "firstPerson");
    pressView();
    MyJoystick::isJoystickDown = true;  // the joystick learns of the same press
    // The look drag is decided here, after the press has been handed round, which gives the
    // joystick time to claim it.
    stage.advance(1);
    EXPECT_FALSE(controller->dragging());
}

TEST_F(MyCameraControllerTest, SelectingTypesAttachesPointerListenersOnceAndIsCaseSensitive)
{
    controller->set("controllerType", "firstPerson");
    controller->set("controllerType", "firstPerson");
    EXPECT_EQ(view.listenerCount(PointerPhase::Down), 1u);
    EXPECT_EQ(stagePointer.listenerCount(PointerPhase::Up), 1u);
    EXPECT_EQ(controller->currentController(), &controller->firstPersonController());

    // A spelling that matches no type selects no controller and detaches the pointer listeners,
    // yet the text still reads back as it was set.
    controller->set("controllerType", "FirstPerson");
    EXPECT_EQ(controller->currentController(), nullptr);
    EXPECT_EQ(view.listenerCount(PointerPhase::Down), 0u);
    EXPECT_EQ(stagePointer.listenerCount(PointerPhase::Move), 0u);
    EXPECT_EQ(controller->get("controllerType").toString(), "FirstPerson");
}

TEST_F(MyCameraControllerTest, CharacterBoxWalksTheCameraAndTheSidewaysKeyWins)
{
    controller->set("controllerType", "firstPerson");
    // The height set here is picked up when the box is built, which is why 120 is expected below
    // while the width shows its default of 80.
    controller->set("characterHeight", 120);  // stored while there is no box
    EXPECT_EQ(controller->charictarMesh(), nullptr);
    controller->set("collision", true);
    const auto box = controller->charictarMesh();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(scene3d::Dimension::Height), 120);
    EXPECT_EQ(box->size(scene3d::Dimension::Width), 80);
    EXPECT_EQ(box->position(), camera->position());
    EXPECT_EQ(box->castShadowsEnable(), std::optional<bool>(false));

    key("Up", true);
    frames(1);
    EXPECT_DOUBLE_EQ(box->walk(), 0.05);
    // "Up" is still held when "Left" goes down, and the strafe must come through all the same,
    // negative for left.
    key("Left", true);
    key("Space", true);
    frames(1);
    EXPECT_DOUBLE_EQ(box->strafe(), -0.05);
    EXPECT_DOUBLE_EQ(box->jump(), 6);

    // The box carries the camera; the camera's own position sets move the box.
    box->setPosition({7, 8, 9});
    frames(1);
    EXPECT_EQ(camera->position(), glm::vec3(7, 8, 9));
    // Setting the camera's position has to reach the box, or the next frame would carry the camera
    // back to where the box stands.
    camera->setPositionAxis(0, 50);
    EXPECT_EQ(box->x(), 50);

    controller->set("collision", false);
    EXPECT_EQ(controller->charictarMesh(), nullptr);
}

TEST_F(MyCameraControllerTest, ARebuiltBoxTakesTheRegisteredBoxsPlace)
{
    controller->set("collision", true);
    auto first = controller->charictarMesh();
    // The box is registered like an ordinary object. Changing the width builds a new box, and that
    // one must answer to the same id and name.
    first->setId(42);
    first->setName("CameraController_1");
    engine->Add3DObject(42, first, nullptr, "");
    controller->set("characterWidth", 30);
    auto second = controller->charictarMesh();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->size(scene3d::Dimension::Width), 30);
    EXPECT_EQ(engine->GetModelById(42), second);
    EXPECT_EQ(engine->GetModelByName("CameraController_1"), second);
}

TEST_F(MyCameraControllerTest, EditModeSpeedGrowsWithTheHoldAndFallsBackOnRelease)
{
    controller->set("controllerType", "firstPerson");
    controller->set("editMode", true);
    key("Up", true);
    struct Step {
        int frames;
        double speed;  // after that many frames of the hold
    };
    int held = 0;
    // The steps belong to one unbroken hold, so their frames add up: 5 up to frame 50, 10 at 51,
    // 25 at 101 and still at 121, 50 at 151 and 85 at 201.
    for (const Step& s : {Step{50, 5}, Step{1, 10}, Step{50, 25}, Step{20, 25}, Step{30, 50}, Step{50, 85}}) {
        frames(s.frames);
        held += s.frames;
        EXPECT_EQ(controller->walkSpeed, s.speed) << held << " frames";
        EXPECT_EQ(controller->strafeSpeed, s.speed) << held << " frames";
    }
    key("Up", false);
    // The release takes effect in the next update, which returns the speed to 5.
    frames(1);
    EXPECT_EQ(controller->walkSpeed, 5);
}

TEST_F(MyCameraControllerTest, LookAtTargetsByNameAndCameraIsTheCameraItself)
{
    auto post = target("post", 1);
    // The camera stands at (0, 100, -400): this post is straight ahead of it, and the later one at
    // (900, 100, -400) straight to its right, at the same height.
    post->setPosition({0, 100, 500});
    controller->set("controllerType", "lookAt");
    controller->set("lookAtObject", "post");
    frames(1);
    expectNear(camera->forwardVector(), glm::vec3(0, 0, 1), 1e-4f);
    post->setPosition({900, 100, -400});
    frames(1);
    expectNear(camera->forwardVector(), glm::vec3(1, 0, 0), 1e-4f);

    controller->set("lookAtObject", "Camera");
    EXPECT_EQ(controller->lookAtController().lookAtObject(), camera);
    // A name that nobody bears clears the target instead of keeping the last one, in the spring
    // controller too.
    controller->set("lookAtObject", "nobody");
    EXPECT_EQ(controller->lookAtController().lookAtObject(), nullptr);
    EXPECT_EQ(controller->springController().lookAtObject(), nullptr);
}

TEST_F(MyCameraControllerTest, DistanceSetsHoverFollowAndTheSpringOffset)
{
    controller->set("distance", 300);
    controller->set("relativeX", 20);
    // Comes last on purpose: a distance that is not a number must leave the 300 in place
    // everywhere.
    controller->set("distance", std::nan(""));
    EXPECT_EQ(controller->hoverController().distance, 300);
    EXPECT_EQ(controller->followController().distance, 300);
    // The distance sets both height and way back, while the x set separately as `relativeX` is
    // kept.
    EXPECT_EQ(controller->springController().positionOffset, glm::vec3(20, 300, -300));
}

TEST_F(MyCameraControllerTest, SpringBehindAVehicleFixesPhysicsStepsAndStiffensUnlessSet)
{
    auto car = target("car", 1, std::make_shared<VehicleCube>());
    controller->set("controllerType", "spring");
    controller->set("lookAtObject", "car");
    EXPECT_EQ(engine->setup.physicsAutoSpeed(), std::optional<bool>(false));
    EXPECT_EQ(controller->springController().stiffness, 4);

    controller->Reset();
    controller->set("controllerType", "spring");
    // The stiffness is set before the vehicle becomes the target, so choosing the vehicle must not
    // replace it with 4 as it did above.
    controller->set("stiffness", 2);
    controller->set("lookAtObject", "car");
    EXPECT_EQ(controller->springController().stiffness, 2);

    // An empty value converts to 0 and is applied; a non-number is only kept.
    controller->set("damping", "");
    EXPECT_EQ(controller->springController().damping, 0);
    controller->set("damping", "soft");
    EXPECT_EQ(controller->springController().damping, 0);
    EXPECT_EQ(controller->get("damping").toString(), "soft");
}

TEST_F(MyCameraControllerTest, SpringSettlesOnItsOffsetBehindTheTarget)
{
    auto car = target("car", 1);
    car->setPosition({0, 0, 1000});
    controller->set("controllerType", "spring");
    controller->set("lookAtObject", "car");
    controller->set("distance", 200);
    frames(600);
    // The offset for a distance of 200 is (0, 200, -200), added to the car at z = 1000. Looking
    // back at the car from there points 45 degrees down.
    expectNear(camera->position(), glm::vec3(0, 200, 800), 0.5f);
    expectNear(camera->forwardVector(), glm::normalize(glm::vec3(0, -200, 200)), 1e-3f);
}

TEST_F(MyCameraControllerTest, MouseLockLooksByMovementOnlyAfterTheDelayInFullScreen)
{
    controller->set("controllerType", "firstPerson");
    controller->set("mouseLock", true);  // outside full screen: only stored
    EXPECT_FALSE(stage.mouseLocked);
    controller->OnFullScreenChange(true);
    EXPECT_TRUE(stage.mouseLocked);
    // The position stays at the origin and just the movement is filled in, so a look that went by
    // position would not turn at all.
    auto moveBy = [&](float dx, float dy) {
        stagePointer.dispatch(PointerPhase::Move, PointerInput{{0, 0}, {dx, dy}});
    };
    moveBy(10, 0);
    // The mouse is locked already, but movement right after the change is dropped. Had it counted,
    // the pan below would be 6 instead of 3.
    EXPECT_EQ(controller->panAngle(), 0);
    stage.advance(200);
    moveBy(10, -20);
    EXPECT_DOUBLE_EQ(controller->panAngle(), 3);
    EXPECT_DOUBLE_EQ(controller->tiltAngle(), -6);
    // A locked mouse starts no drag.
    pressView();
    stage.advance(1);
    EXPECT_FALSE(controller->dragging());
}

TEST_F(MyCameraControllerTest, OneShotMovesAndTurns)
{
    controller->set("controllerType", "hover");  // not first person: the camera itself moves
    const glm::vec3 start = camera->position();
    controller->set("moveFarward", 10);
    controller->set("moveLeft", 4);
    controller->set("moveUp", 3);
    // A step that is not a number is ignored. The others add up to (-4, 3, 10).
    controller->set("moveDown", std::nan(""));
    expectNear(camera->position(), start + glm::vec3(-4, 3, 10), 1e-4f);
    controller->set("rotateY", 30);
    // Turns are relative: 30 and then 15 make 45.
    controller->set("rotateY", 15);
    EXPECT_NEAR(camera->rotation().y, 45, 1e-4);

    controller->set("controllerType", "firstPerson");
    camera->setRotation({0, 0, 0});
    const glm::vec3 at = camera->position();
    controller->set("moveBackward", 10);  // a walk increment, taken in the next frame
    expectNear(camera->position(), at, 1e-4f);
    frames(1);
    expectNear(camera->position(), at + glm::vec3(0, 0, -10), 1e-4f);
}

TEST_F(MyCameraControllerTest, ResetKeepsTheTypeAndGivesNewControllersWithoutTarget)
{
    auto car = target("car", 1);
    controller->set("controllerType", "hover");
    controller->set("lookAtObject", "car");
    // These sets move the controller away from its defaults, so the checks after the reset show
    // real changes back.
    controller->set("walkSpeed", 9);
    controller->set("collision", true);
    controller->Reset();
    EXPECT_EQ(controller->controllerType(), "hover");
    // Both sides are fetched after the reset, as it replaces the controllers and an address taken
    // earlier would not match.
    EXPECT_EQ(controller->currentController(), &controller->hoverController());
    EXPECT_EQ(controller->hoverController().lookAtObject(), nullptr);
    EXPECT_EQ(controller->walkSpeed, 5);
    EXPECT_EQ(controller->charictarMesh(), nullptr);
    EXPECT_EQ(controller->hoverController().panAngle, 180);
    EXPECT_EQ(controller->hoverController().tiltAngle, 30);
    EXPECT_EQ(controller->get("minTiltAngle").toNumber(), -80);
}

TEST(MyCameraControllerFrameTest, HalfTheStageFrameRateSmoothsTheLookInOneStep)
{
    // The engine's own frames measure the rate: 30 frames a second on a 60 stage is deltaTime 2.
    FakeStage stage;
    torvane::testing::Log log;
    auto camera = std::make_shared<MyCamera>();
    EngineServices services;
    services.view = std::make_unique<torvane::testing::FakeView>(&log);
    services.camera = std::make_unique<MyCamera::Rig>(camera);
    services.cameraObject = camera;
    TorvaneEngine engine(
        stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(services));
    // The counter's clock is static and now points at this test's stage. It is set back at the
    // end, before the stage goes away.
    FPSCounter::useClock(&stage.clock());
    FPSCounter::Reset();
    engine.OnContextCreated();
    auto owned = std::make_unique<MyCameraController>(*camera, stage);
    MyCameraController& controller = *owned;
    camera->setCameraController(std::move(owned));
    controller.set("controllerType", "firstPerson");
    EXPECT_EQ(controller.firstPersonController().steps, 2);
    // 70 frames of a thirtieth of a second are more than two seconds, long enough for the measured
    // rate to take effect.
    for (int i = 0; i < 70; ++i) {
        stage.frame(1000.0 / 30);
    }
    EXPECT_NEAR(engine.deltaTime(), 2, 0.1);
    // The default of 2 steps is divided by the deltaTime of 2, so slower frames turn the look
    // further each time.
    EXPECT_NEAR(controller.firstPersonController().steps, 1, 0.1);
    FPSCounter::useClock(nullptr);
}

TEST(SmoothTowardsTest, StepCountsOfZeroOrLessJumpAndAnglesStayFinite)
{
    struct Case {
        double steps;
        double expected;  // from 0 toward 90
    };
    // The way left is divided by one more than the steps: 90 / 3 = 30 for two steps and 90 / 2 =
    // 45 for one. At zero, below it, or for a count that is not a number, the value jumps to its
    // target.
    for (const Case& c : {Case{2, 30}, Case{1, 45}, Case{0, 90}, Case{-4, 90}, Case{std::nan(""), 90}}) {
        EXPECT_DOUBLE_EQ(smoothTowards(0, 90, c.steps), c.expected) << "steps " << c.steps;
    }
    // A current angle that is not a number is replaced by the target; otherwise it would spoil
    // each later step as well.
    EXPECT_DOUBLE_EQ(smoothTowards(std::nan(""), 90, 2), 90);
}
