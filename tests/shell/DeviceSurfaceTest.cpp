#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "scene/support/SceneRig.hpp"
#include "shell/DeviceSurface.hpp"

namespace torvane {
namespace {

using testing::rgbAt;
using testing::SceneRig;

TEST(DeviceSurfaceTest, EngineFrameClearsTheWholeStageInTheBackgroundColourAndPresentsOnceFinished)
{
    DeviceSurface* surface = nullptr;
    SceneRig rig(400, 400, [&](SceneRig& r, EngineServices& s) {
        auto made = std::make_unique<DeviceSurface>(*r.device);
        surface = made.get();
        s.renderSurface = std::move(made);
    });
    rig.view->setRect({0, 88, 400, 225});
    rig.cube(0xFF0000, 0, 100, 0);
    rig.engine->setBackgroundColor(0x336699);
    EXPECT_EQ(surface->clearColor(), 0x336699u);

    // What runs before the swap sees the finished frame: bars in the clear colour, the cube drawn.
    raster::Picture finished;
    int hooks = 0;
    surface->beforePresent = [&] {
        ++hooks;
        finished = rig.device->readBackBuffer();
    };
    rig.device->clearRgb(0x00FF00);  // a stale frame the engine must cover
    rig.frame();
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(surface->presents(), 1u);
    ASSERT_FALSE(finished.empty());
    for (auto [x, y] : {std::pair{200, 40}, {200, 360}, {5, 200}}) {
        EXPECT_EQ(rgbAt(finished, x, y), 0x336699u) << x << "," << y;
    }
    EXPECT_EQ(rgbAt(finished, 200, 200), 0xFF0000u);

    // Frames the engine skips are not presented by it.
    rig.engine->renderEnable = false;
    rig.frame();
    EXPECT_EQ(surface->presents(), 1u);
}

}  // namespace
}  // namespace torvane
