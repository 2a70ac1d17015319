#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/MyKeyboard.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeServices.hpp"
#include "engine/support/FakeStage.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/ScenePhysics.hpp"
#include "scene/MyCamera.hpp"
#include "scene/MyCameraController.hpp"

using namespace torvane;
using torvane::testing::FakeStage;

namespace {

// The camera with its controller and the real physics world on one engine, playing, so each
// frame on the manual clock updates the controller and then steps the world, as a game's do.
class CameraCharacterTest : public ::testing::Test {
protected:
    static constexpr double kFrameMs = 1000.0 / 60.0;

    void SetUp() override
    {
        camera = std::make_shared<MyCamera>();
        EngineServices s;
        s.cameraObject = camera;
        s.camera = std::make_unique<MyCamera::Rig>(camera);
        s.physics = std::make_unique<ScenePhysics>();
        s.renderSurface = std::make_unique<torvane::testing::FakeSurface>(&log);
        s.view = std::make_unique<torvane::testing::FakeView>(&log);
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
        engine->OnContextCreated();
        engine->Play();
        auto owned = std::make_unique<MyCameraController>(*camera, stage, viewPointer, stagePointer);
        controller = owned.get();
        camera->setCameraController(std::move(owned));
        auto floor = std::make_shared<MyCube>();
        floor->setSize(scene3d::Dimension::Width, 20000);
        floor->setSize(scene3d::Dimension::Height, 100);
        floor->setSize(scene3d::Dimension::Depth, 20000);
        floor->setY(-50);
        floor->setStatic(true);
        floor->setCollision(true);
        floor->setName("floor");
        engine->Add3DObject(1, floor, nullptr, "scene");
    }

    void key(const char* name, bool down)
    {
        const int code = *MyKeyboard::code(name);
        down ? engine->OnKeyDown(code) : engine->OnKeyUp(code);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            stage.frame(kFrameMs);
        }
    }
    // The first-person camera carried by its character box, standing on the floor.
    std::shared_ptr<MyCube> standingBox()
    {
        camera->Node::setPosition({0, 60, 0});
        controller->set("controllerType", "firstPerson");
        controller->set("collision", true);
        auto box = controller->charictarMesh();
        EXPECT_TRUE(box && box->charictar());
        frames(60);
        return box;
    }

    torvane::testing::Log log;
    FakeStage stage;
    std::shared_ptr<MyCamera> camera;
    std::unique_ptr<TorvaneEngine> engine;
    std::shared_ptr<PointerEvents> viewPointer = std::make_shared<PointerEvents>();
    std::shared_ptr<PointerEvents> stagePointer = std::make_shared<PointerEvents>();
    MyCameraController* controller = nullptr;
};

}  // namespace

// With the controller's own numbers (walk speed 5, sent as 0.05 a physics step), the box and
// the camera on it walk as far as the camera walks without a box: 5 display units a frame.
TEST_F(CameraCharacterTest, FirstPersonWalkWithTheBoxCoversWhatAPlayerSees)
{
    auto box = standingBox();
    const double ground = box->y();
    // Its capsule is as wide as the box (radius 40), so no lower than that: its centre at 40.
    EXPECT_NEAR(ground, 40, 3) << "the box stands on the floor";
    const glm::vec3 start = box->position();
    key("Up", true);
    frames(60);
    key("Up", false);
    frames(1);
    EXPECT_NEAR(box->z() - start.z, 300, 15);
    EXPECT_NEAR(camera->z(), box->z(), 6);
    EXPECT_NEAR(box->y(), ground, 1);
}

// Space gives the box the controller's jump speed 6: well over its own height, back in a second.
TEST_F(CameraCharacterTest, SpaceJumpsTheBoxVisibly)
{
    auto box = standingBox();
    const double ground = box->y();
    key("Space", true);
    frames(1);
    key("Space", false);
    double peak = ground;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        peak = std::max(peak, box->y());
    }
    // About v^2 / 2g with v = 6 and the character's g = 30 physics units: 0.6, 60 display
    // units (Bullet's controller makes it 0.55).
    EXPECT_NEAR(peak - ground, 55, 5);
    EXPECT_GT(peak - ground, 40) << "higher than the box itself";
    EXPECT_NEAR(box->y(), ground, 1);
    EXPECT_GT(camera->y(), ground - 1);
}
