/*
 * Checks a camera by writing to it through properties, scripts and an engine rig, then comparing
 * its own values with what reached a recording controller. The fixture builds the camera around a
 * lens and hands it the controller, keeping a raw pointer for inspection. Table-driven tests call
 * SetUp again for a fresh camera per row, while the engine harness lives on for the whole test.
 * Tests of Init first arrange the engine's run state, the scene size and the controller type,
 * since these decide whether the far plane is derived.
 */
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/support/EngineHarness.hpp"
#include "platform/js/Heap.hpp"
#include "scene/MyCamera.hpp"

using namespace torvane;
using torvane::testing::EngineHarness;
using torvane::testing::FakeObject;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A controller that keeps whatever the camera sets.
struct FakeController : MyCamera::Controller {
    // A name that was not set reads as undefined, which lets a test tell a value the camera held
    // back from one it passed on.
    js::Value get(std::string_view name) const override
    {
        auto it = values.find(std::string(name));
        return it == values.end() ? js::Value() : it->second;
    }
    void set(std::string_view name, const js::Value& value) override { values[std::string(name)] = value; }
    void Reset() override { ++resets; }
    void ResetLastPos() override { ++lastPosResets; }
    void update() override { ++updates; }

    std::map<std::string, js::Value> values;
    int resets = 0, lastPosResets = 0, updates = 0;
};

class MyCameraTest : public ::testing::Test {
protected:
    // Replaces the camera and the controller but leaves the harness alone, so a repeated call
    // within a test keeps the engine's run state and its registered objects.
    void SetUp() override
    {
        auto c = std::make_unique<FakeController>();
        // The pointer has to be taken before the move below empties c. The camera then owns the
        // controller, so this pointer is valid only as long as that camera.
        controller = c.get();
        // The lens is built with 100000 as its last distance, so the far plane of 10000 expected
        // from a new camera must come from the camera's own configuration, not from the lens.
        camera = std::make_shared<MyCamera>(std::make_shared<scene3d::PerspectiveLens>(60, 20, 100000), std::move(c));
    }
    // A light registered by the engine, with a shadow distance.
    GameObjectPtr light(const std::string& name, int id, double shadowDistance)
    {
        GameObjectPtr l = h.engine->AddDirectionalLight(name, id);
        h.fake(l).props["shadowDistance"] = shadowDistance;
        return l;
    }
    // A registered object whose scaled extents make GetMaxDistance answer `distance`.
    void sceneOf(double distance)
    {
        auto object = h.object("big");
        // The box is flat and stretches along x only, so its size is exactly the distance asked
        // for.
        h.fake(object).extents = ScaledExtents{{0, 0, 0}, {distance, 0, 0}};
        h.engine->Add3DObject(1, object, nullptr, "");
    }

    EngineHarness h;
    FakeController* controller = nullptr;
    std::shared_ptr<MyCamera> camera;
};

}  // namespace

TEST_F(MyCameraTest, NewCameraHasThePlayConfiguration)
{
    EXPECT_EQ(camera->maxDistance(), 10000);
    EXPECT_EQ(camera->minDistance(), 20);
    EXPECT_EQ(camera->fov(), 60);
    EXPECT_EQ(camera->position(), glm::vec3(0, 100, -400));
    EXPECT_EQ(camera->rotation(), glm::vec3(0));
    EXPECT_FALSE(camera->autoMaxDistance);
    // Construction itself resets the controller once, before any test calls Reset.
    EXPECT_EQ(controller->resets, 1);
    EXPECT_EQ(camera->name(), "Camera");
}

TEST_F(MyCameraTest, LensSettingsKeepTheirLimits)
{
    struct Case {
        const char* property;
        double value;
        const char* readAs;
        double expected;
    };
    // Finite values are clamped, so a fov of 0 becomes 1 and 200 becomes 179. Non-finite values
    // are refused instead and the old value stays: an infinite fov leaves 60 rather than 179, and
    // a minDistance of minus infinity leaves 20 rather than 1.
    const Case cases[] = {
        {"fov", 0, "fov", 1},
        {"fov", 200, "fov", 179},
        {"fov", 75, "fov", 75},
        {"fov", kNaN, "fov", 60},
        {"fov", kInf, "fov", 60},
        {"minDistance", 0, "minDistance", 1},
        {"minDistance", -kInf, "minDistance", 20},
        {"maxDistance", 5000, "maxDistance", 5000},
        {"maxDistance", kNaN, "maxDistance", 10000},
        {"maxDistance", kInf, "maxDistance", 10000},
    };
    for (const Case& c : cases) {
        // A new camera for each row makes the value kept after a refused write the starting one,
        // not what the previous row left.
        SetUp();
        camera->setProperty(c.property, c.value);
        EXPECT_NEAR(camera->getProperty(c.readAs).toNumber(), c.expected, 1e-3) << c.property << " = " << c.value;
    }
}

TEST_F(MyCameraTest, FarPlaneNeverFallsToOrBelowTheNearPlane)
{
    camera->autoMaxDistance = true;
    // With the near plane at 20, a far plane of 0 is lifted to just above 20, which the two bounds
    // below pin between 20 and 21.
    camera->setProperty("maxDistance", 0);
    EXPECT_GT(camera->maxDistance(), camera->minDistance());
    EXPECT_LT(camera->maxDistance(), 21);
    // The write counts as a far plane chosen by hand even though its value had to be adjusted.
    EXPECT_FALSE(camera->autoMaxDistance);

    camera->setProperty("maxDistance", 500);
    camera->setProperty("minDistance", 800);  // the far plane moves out with it
    EXPECT_EQ(camera->minDistance(), 800);
    EXPECT_GT(camera->maxDistance(), 800);
}

TEST_F(MyCameraTest, NonFiniteFarPlaneKeepsTheAutomaticFlag)
{
    camera->autoMaxDistance = true;
    // A refused write must have no side effect, so the flag survives along with the old distance.
    camera->setProperty("maxDistance", kNaN);
    EXPECT_TRUE(camera->autoMaxDistance);
    camera->setProperty("maxDistance", 3000);  // a script's own far plane turns the automatic one off
    EXPECT_FALSE(camera->autoMaxDistance);
}

// Covers the one case where Init derives the far plane: the engine runs, the flag is set and a
// controller type is chosen. The plane doubles from 10000 to 20000 while the shadow distance of
// the light with id 5 halves from 0.5 to 0.25, so their product stays 5000. The light with id -1
// is left at 0.5.
TEST_F(MyCameraTest, InitDerivesTheFarPlaneAndScalesIdRegisteredShadowDistances)
{
    h.engine->Play();
    sceneOf(20000);
    controller->set("controllerType", "firstPerson");
    const GameObjectPtr byId = light("sun", 5, 0.5);
    const GameObjectPtr none = light("dim", 6, 0);
    const GameObjectPtr unnumbered = light("lamp", -1, 0.5);
    camera->autoMaxDistance = true;
    camera->Init();
    EXPECT_EQ(camera->maxDistance(), 20000);
    // Init uses the flag up: once the distance is derived, the flag is off.
    EXPECT_FALSE(camera->autoMaxDistance);
    EXPECT_NEAR(h.fake(byId).props["shadowDistance"], 0.25, 1e-12);
    EXPECT_EQ(h.fake(none).props["shadowDistance"], 0);
    EXPECT_EQ(h.fake(unnumbered).props["shadowDistance"], 0.5);
}

TEST_F(MyCameraTest, InitKeepsTheFarPlaneUnlessAllThreeConditionsHold)
{
    // The scene is large enough to give 20000 if the far plane were derived, so a reading of 10000
    // proves that Init left it alone. It is set up once because the harness outlives the repeated
    // SetUp calls.
    sceneOf(20000);
    struct Case {
        bool autoFar;
        bool running;
        js::Value type;
    };
    // The engine stays running once played, so the case without a run comes first.
    const Case cases[] = {
        {true, false, "firstPerson"},
        {true, true, js::Value::null()},
        {true, true, "none"},
        {false, true, "firstPerson"},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.running) h.engine->Play();
        controller->set("controllerType", c.type);
        camera->autoMaxDistance = c.autoFar;
        camera->Init();
        EXPECT_EQ(camera->maxDistance(), 10000) << c.type.toString() << " running " << c.running;
    }
}

TEST_F(MyCameraTest, PoseGoesOnToTheController)
{
    camera->setProperty("x", 25);
    camera->setProperty("rotationY", 90);
    // NaN is stopped before it reaches either side: the camera stays at its starting z of -400 and
    // the controller has no z at all. The latter also requires that construction sends no z to the
    // controller.
    camera->setProperty("z", kNaN);
    EXPECT_EQ(controller->get("x").toNumber(), 25);
    EXPECT_EQ(controller->get("rotationY").toNumber(), 90);
    EXPECT_TRUE(controller->get("z").isUndefined());
    EXPECT_EQ(camera->z(), -400);
    camera->setProperty("panAngle", 30);
    EXPECT_EQ(camera->getProperty("panAngle").toNumber(), 30);
}

TEST_F(MyCameraTest, SavedPoseWrittenBackRestoresPoseAndEndsALookDrag)
{
    js::Heap heap;
    heap.defineGlobal("camera", camera->wrapper(heap));
    // The saved pose has to be a snapshot, since x, rotationY and both angles are zeroed after it
    // is taken and must still come back. Assigning null in between must neither throw nor disturb
    // the later restore.
    heap.evaluate(
        "camera.x = 10; camera.y = 20; camera.z = 30; camera.rotationX = 5; camera.rotationY = 15;"
        "camera.panAngle = 40; camera.tiltAngle = -10; var saved = camera.pos;"
        "camera.x = 0; camera.rotationY = 0; camera.panAngle = 0; camera.tiltAngle = 0;"
        "camera.pos = null; camera.pos = saved;");
    EXPECT_EQ(camera->position(), glm::vec3(10, 20, 30));
    EXPECT_EQ(camera->rotation(), glm::vec3(5, 15, 0));
    EXPECT_EQ(camera->panAngle(), 40);
    EXPECT_EQ(camera->tiltAngle(), -10);
    // One call is expected for the whole script, so the single-property writes and the null
    // assignment may not add calls to that of the restored pose.
    EXPECT_EQ(controller->lastPosResets, 1);
}

TEST_F(MyCameraTest, CleanResetAndEditModeGiveTheirConfigurations)
{
    camera->setProperty("x", 70);
    camera->setProperty("fov", 90);
    // Clean restores the lens and the controller settings, taking fov from 90 back to 60, but
    // widens the far plane to 100000 where Reset gives 10000.
    camera->Clean();
    EXPECT_EQ(camera->maxDistance(), 100000);
    EXPECT_EQ(camera->fov(), 60);
    EXPECT_EQ(camera->x(), 70);  // the pose stays
    EXPECT_TRUE(controller->get("controllerType").isNull());
    EXPECT_EQ(controller->get("minTiltAngle").toNumber(), -80);

    camera->Reset();
    EXPECT_EQ(camera->maxDistance(), 10000);
    EXPECT_EQ(camera->position(), glm::vec3(0, 100, -400));

    camera->setProperty("x", 70);
    // Passing false leaves the pose out of the reset, so x keeps 70 where the full Reset above
    // moved it back to 0.
    camera->Reset(false);
    EXPECT_EQ(camera->x(), 70);

    camera->autoMaxDistance = true;
    // Edit mode opens the far plane to 100000 and also clears the automatic flag. Its upper tilt
    // limit is 90, and leaving the mode brings back 80.
    camera->EnableEditMode(true);
    EXPECT_EQ(camera->maxDistance(), 100000);
    EXPECT_FALSE(camera->autoMaxDistance);
    EXPECT_EQ(controller->get("controllerType").toString(), "firstPerson");
    EXPECT_TRUE(controller->get("flyMode").toBoolean());
    EXPECT_EQ(controller->get("maxTiltAngle").toNumber(), 90);
    camera->EnableEditMode(false);
    EXPECT_EQ(controller->get("maxTiltAngle").toNumber(), 80);
}

TEST_F(MyCameraTest, CameraWithoutControllerStillGuardsItsLens)
{
    // Without a controller the pose is still stored in the camera, while panAngle reads as 0. Init
    // must cope with the absence too and leave the far plane at 10000.
    MyCamera bare;
    bare.setProperty("x", 5);
    EXPECT_EQ(bare.x(), 5);
    EXPECT_EQ(bare.panAngle(), 0);
    bare.autoMaxDistance = true;
    bare.Init();
    EXPECT_EQ(bare.maxDistance(), 10000);
}

TEST_F(MyCameraTest, EngineRigDrivesTheCamera)
{
    MyCamera::Rig rig(camera);
    camera->setProperty("x", 12);
    EXPECT_EQ(rig.x(), 12);
    rig.updateController();
    EXPECT_EQ(controller->updates, 1);
    rig.clean();
    EXPECT_EQ(camera->maxDistance(), 100000);
    // Besides the far plane, the reset puts the pose back to (0, 100, -400) with no rotation,
    // which the move below starts from. Forward is then +Z, so 50 units lead from -400 to -350.
    rig.reset();
    EXPECT_EQ(camera->maxDistance(), 10000);
    rig.moveLocal({0, 0, 1}, 50);  // forward, from (0, 100, -400)
    EXPECT_NEAR(camera->z(), -350, 1e-3);
    EXPECT_NEAR(controller->get("z").toNumber(), -350, 1e-3);
}
