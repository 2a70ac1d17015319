/*
 * Draws a loaded model offscreen and reads the pixels back, to prove that the white placeholder
 * and then the real picture reach the screen. The same model and material are drawn twice, with
 * the clock moved in between.
 */
#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/AssetTestRig.hpp"
#include "platform/scene3d/OffscreenSurface.hpp"
#include "platform/scene3d/View.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {
namespace {

// A 100 x 100 square 300 units in front of the camera (the file is right-handed: -Z there).
const char* kWallObj =
    "v -50 -50 -300\nv 50 -50 -300\nv 50 50 -300\nv -50 50 -300\n"
    "f 1 2 3 4\n";

TEST(AssetRenderTest, LoadedModelShowsWhiteUntilItsPictureArrives)
{
    scene3d::testing::OffscreenSurface screen;

    testing::AssetTestRig rig;
    rig.write("models/wall.obj", kWallObj);
    rig.writePicture("textures/red.png", raster::Picture(4, 4, raster::Rgba{255, 0, 0, 255}));
    std::shared_ptr<ModelLoader> model;
    rig.cache.LoadModel("wall.obj", [&](const std::string&, std::shared_ptr<ModelLoader> m) { model = std::move(m); });
    rig.run(5);
    ASSERT_TRUE(model);
    // The clock must not move between this request and the first frame, or the picture could
    // already be there.
    auto material = rig.cache.LoadMaterial("red.png", "red");
    model->setMaterial(material);
    model->setBothSides(true);
    screen.view->scene()->addChild(model);

    auto frame = [&] {
        // Blue is neither the placeholder nor the picture, so a blue corner shows that the square
        // does not cover it.
        screen.device->clear(0, 0, 1);
        screen.view->render(*screen.device);
        EXPECT_EQ(screen.view->renderError(), "");
        return screen.device->readBackBuffer();
    };
    auto rgb = [](const raster::Picture& shot, int x, int y) {
        const raster::Rgba p = shot.pixel(x, y);
        return std::array<int, 3>{p.r, p.g, p.b};
    };

    const raster::Picture before = frame();
    EXPECT_EQ(rgb(before, 100, 100), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(before, 5, 5), (std::array<int, 3>{0, 0, 255}));

    rig.run(20);
    const raster::Picture after = frame();
    EXPECT_EQ(rgb(after, 100, 100), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(after, 5, 5), (std::array<int, 3>{0, 0, 255}));

    // Locals are destroyed in reverse order, so without these resets the view and device would
    // outlive the model, the material and the rig.
    screen.view.reset();
    screen.device.reset();
}

}  // namespace
}  // namespace torvane
