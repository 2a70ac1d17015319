#include <memory>

#include <gtest/gtest.h>

#include "overlay/AppAlert.hpp"
#include "overlay/support/OverlayShotRig.hpp"
#include "overlay/support/Probe.hpp"
#include "platform/display2d/Quad.hpp"

namespace torvane::testing {
namespace {

using raster::Rgba;

// A 320 x 180 surface under the 1280 x 720 design area: one pixel is four design units.
TEST(AppDialogRenderTest, AlertPanelIsDrawnAboveTheTopLayersOwnObjects)
{
    OverlayShotRig rig;
    OverlayLayer* top = rig.frontLayer3;

    // A red object of the layer itself under the whole design area.
    auto red = std::make_shared<Probe>(nullptr, "", rig.engine.get());
    red->display()->removeChildren();
    red->display()->addChild(std::make_shared<display2d::Quad>(1280, 720, Rgba{255, 0, 0, 255}));
    top->AddComponnet(50, red);

    AppDialog::layer = top;
    auto dialog = AppAlert::show("Error", "x", 700, 400, {}, {}, rig.engine.get());
    rig.stage.frame(16);
    AppDialog::layer = nullptr;

    const raster::Picture& shot = rig.surface->shot;
    ASSERT_EQ(shot.width(), 320);
    // The panel spans design (290, 160) to (990, 560): pixels 72..247 by 40..140.
    const Rgba panel{0x13, 0x17, 0x1A, 255};
    EXPECT_TRUE(near(shot.pixel(160, 110), panel)) << int(shot.pixel(160, 110).r);
    EXPECT_TRUE(near(shot.pixel(76, 100), panel));
    EXPECT_TRUE(near(shot.pixel(244, 100), panel));
    // Beside it the layer's red shows through the modal overlay's dimming.
    const Rgba beside = shot.pixel(30, 90);
    EXPECT_GT(beside.r, 100);
    EXPECT_LT(beside.r, 250);
    EXPECT_EQ(beside.g, 0);
    // The black glow darkens the edge just outside the panel.
    EXPECT_LT(shot.pixel(71, 90).r + 20, beside.r);
    // The close icon draws inside the header's right end.
    bool iconPixel = false;
    for (int y = 41; y < 55; ++y) {
        for (int x = 225; x < 247; ++x) {
            const Rgba p = shot.pixel(x, y);
            iconPixel = iconPixel || (p.r > 60 && p.g > 60 && p.b > 60);
        }
    }
    EXPECT_TRUE(iconPixel);

    dialog.reset();
}

}  // namespace
}  // namespace torvane::testing
