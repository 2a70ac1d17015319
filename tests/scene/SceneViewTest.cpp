/*
 * Renders small 3D scenes offscreen and checks single pixels to prove what the view holds, draws
 * and captures. Objects go in and out through the engine, a frame is drawn over a chosen
 * background colour, and the result is read either from the back buffer or from a snapshot
 * requested before that frame. The last test draws nothing: it checks how a 2D overlay object's
 * place and depth map to a point in the scene.
 */
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "engine/support/FakeObject.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/support/Probe.hpp"
#include "scene/support/SceneRig.hpp"

using namespace torvane;
using torvane::testing::rgbAt;
using torvane::testing::SceneRig;

namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::uint32_t shotAt(const Snapshot& shot, int x, int y)
{
    // Pixels are stored row after row, four bytes each, and alpha is ignored. In a 320-wide shot
    // the point (160, 90) starts at (90 * 320 + 160) * 4 = 115840.
    const std::size_t i = (static_cast<std::size_t>(y) * shot.width + x) * 4;
    return (std::uint32_t{shot.rgba[i]} << 16) | (std::uint32_t{shot.rgba[i + 1]} << 8) | shot.rgba[i + 2];
}

// Pixels of one colour along the row or the column through a point.
int runAcross(const raster::Picture& p, int y, std::uint32_t colour)
{
    int n = 0;
    // Each match adds 1, wherever it lies in the row, so the count is a width only while a single
    // shape has that colour.
    for (int i = 0; i < p.width(); ++i) n += rgbAt(p, i, y) == colour;
    return n;
}
int runDown(const raster::Picture& p, int x, std::uint32_t colour)
{
    int n = 0;
    for (int j = 0; j < p.height(); ++j) n += rgbAt(p, x, j) == colour;
    return n;
}

}  // namespace

TEST(SceneViewTest, CubeAddedThroughTheEngineShowsAtTheCentreOfTheCapture)
{
    SceneRig rig(320, 180);
    auto cube = rig.cube(kRed, 0, 100, 0);
    ASSERT_TRUE(rig.view->sceneHolds(*cube));

    Snapshot shot;
    // The capture is requested first and the shot is read only after the next frame has been
    // drawn.
    rig.engine->CaptureImage([&](const Snapshot& s) { shot = s; });
    rig.frame(kGreen);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 180);
    EXPECT_EQ(shotAt(shot, 160, 90), kRed);
    // The cube is about 45 pixels across, so it reaches some 22 from the centre: 15 away is still
    // red, while the points 40 away below show the background.
    EXPECT_EQ(shotAt(shot, 175, 105), kRed);
    for (auto [x, y] : {std::pair{200, 90}, {120, 90}, {160, 50}, {160, 130}, {2, 2}}) {
        EXPECT_EQ(shotAt(shot, x, y), kGreen) << x << "," << y;
    }

    rig.engine->RemoveFromScene(cube);
    EXPECT_FALSE(rig.view->sceneHolds(*cube));
    EXPECT_EQ(rgbAt(rig.frame(kGreen), 160, 90), kGreen);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(SceneViewTest, ObjectThatIsNoSceneNodeIsNeitherHeldNorDrawn)
{
    SceneRig rig(64, 36);
    torvane::testing::Log log;
    // A plain engine object without a scene node: adding and removing it must neither report an
    // error nor change the picture.
    auto plain = std::make_shared<torvane::testing::FakeObject>(&log, "plain", std::set<Operation>{});
    rig.engine->AddToScene(plain);
    EXPECT_FALSE(rig.view->sceneHolds(*plain));
    rig.engine->RemoveFromScene(plain);
    EXPECT_EQ(rgbAt(rig.frame(kBlue), 32, 18), kBlue);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(SceneViewTest, LetterboxedViewDrawsOnlyInsideItsRectangleAtItsOwnAspect)
{
    // A square stage keeps the 16:9 view as a band across its middle.
    SceneRig rig(400, 400);
    // 400 pixels at 16:9 give a height of 225, and (400 - 225) / 2 rounds to 88. The band covers
    // rows 88 to 312, which the probes at 84, 92, 308 and 317 straddle.
    rig.view->setRect({0, 88, 400, 225});
    // Scale 30 makes the 100-unit cube 3000 units deep, so its near face is at z = 500, still
    // behind the white cube.
    rig.cube(kRed, 0, 100, 2000, 30);  // a wall behind everything, wider than the view
    rig.cube(kWhite, 0, 100, 0);

    const raster::Picture frame = rig.frame(kBlue);
    struct Case {
        int x, y;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{200, 84, kBlue},
                          {200, 92, kRed},
                          {200, 308, kRed},
                          {200, 317, kBlue},
                          {2, 200, kRed},
                          {397, 200, kRed},
                          {200, 200, kWhite}}) {
        EXPECT_EQ(rgbAt(frame, c.x, c.y), c.colour) << c.x << "," << c.y;
    }
    // The lens follows the band's shape: the cube stays square on screen.
    const int across = runAcross(frame, 200, kWhite);
    const int down = runDown(frame, 200, kWhite);
    // Without a minimum size, two counts of zero would pass the comparison below.
    EXPECT_GT(across, 40);
    EXPECT_NEAR(across, down, 2);

    Snapshot shot;
    rig.engine->CaptureImage([&](const Snapshot& s) { shot = s; });
    rig.frame(kBlue);
    // The snapshot covers the view's rectangle, not the stage, so its row 112 is stage row 200.
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 225);
    EXPECT_EQ(shotAt(shot, 200, 0), kRed);
    EXPECT_EQ(shotAt(shot, 200, 224), kRed);
    EXPECT_EQ(shotAt(shot, 200, 112), kWhite);
}

TEST(SceneViewTest, CleanLeavesNothingOfTheRunInTheScene)
{
    SceneRig rig(64, 36);
    auto cube = rig.cube(kRed, 0, 100, 0);
    // Proves that the cube was visible, so that its absence after Clean means something.
    ASSERT_EQ(rgbAt(rig.frame(kGreen), 32, 18), kRed);

    rig.engine->Clean();
    EXPECT_FALSE(rig.view->sceneHolds(*cube));
    EXPECT_EQ(cube->parent(), nullptr);
    // The view let go of it: only the test holds the cube now.
    EXPECT_EQ(cube.use_count(), 1);
    EXPECT_NE(rgbAt(rig.frame(kGreen), 32, 18), kRed);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(SceneViewTest, TwoDObjectPositionIsTheScenePointAtItsDepthUnderIt)
{
    OverlayLayer* front = nullptr;
    // The callback runs inside the rig's constructor, before the services move into the engine, so
    // front is set once this statement ends.
    SceneRig rig(320, 180, [&](SceneRig& r, EngineServices& s) {
        OverlaySets sets = OverlayBuilder::InitOverlay(r.stage.clock(), nullptr);
        front = sets.frontLayer1;
        OverlayBuilder::install(sets, s);
    });
    auto sprite = std::make_shared<torvane::testing::Probe>(nullptr, "", rig.engine.get());
    EXPECT_FALSE(sprite->position()) << "not on a layer yet";
    rig.engine->Add2DObject(1, sprite, front);

    // The centre of the design area lies on the view's centre line, 1300 units in front of the
    // camera standing at (0, 100, -400) and looking along +Z.
    sprite->setX(front->stage().logicalWidth() / 2);
    sprite->setY(front->stage().logicalHeight() / 2);
    auto at = sprite->position();
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x, 0, 1e-2);
    EXPECT_NEAR(at->y, 100, 1e-2);
    // The camera's z plus the default depth: -400 + 1300 = 900.
    EXPECT_NEAR(at->z, 900, 1e-2);

    // Left of the centre and nearer: still on the camera ray through the object's place.
    sprite->setTargetDepth(100);
    sprite->setX(0);
    at = sprite->position();
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->z, -300, 1e-2);
    EXPECT_LT(at->x, 0);
    EXPECT_NEAR(at->y, 100, 1e-2);
}
