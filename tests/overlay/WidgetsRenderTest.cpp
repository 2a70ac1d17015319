#include <memory>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "overlay/MyAlert.hpp"
#include "overlay/MyImage.hpp"
#include "overlay/MyLabel.hpp"
#include "overlay/MyList.hpp"
#include "overlay/MyRect.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/support/OverlayShotRig.hpp"

namespace torvane::testing {
namespace {

using raster::Rgba;

// One pixel is four design units of the 1280 x 720 overlay.
class WidgetsRenderTest : public ::testing::Test, protected OverlayShotRig {
protected:
    void SetUp() override { engine->Play(); }

    // Whether any pixel of the rectangle (surface pixels) is close to `colour`.
    static bool anyNear(const raster::Picture& shot, int x0, int y0, int x1, int y1, Rgba colour, int tolerance)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (near(shot.pixel(x, y), colour, tolerance)) return true;
        return false;
    }
};

TEST_F(WidgetsRenderTest, RectangleLabelImageAndListDrawWhereTheyArePlaced)
{
    auto rect = std::make_shared<MyRect>(engine.get());
    rect->setX(40);
    rect->setY(40);
    rect->setRectWidth(200);
    rect->setRectHeight(120);
    rect->setColor(js::Value(0xFF0000));
    engine->Add2DObject(1, rect, frontLayer1);

    auto label = std::make_shared<MyLabel>(engine.get());
    label->setX(400);
    label->setY(40);
    label->setFontSize(80);
    label->setBold(true);
    label->setText("HHHH");
    engine->Add2DObject(2, label, frontLayer1);

    // A picture already in the engine's cache arrives at once.
    engine->assetCache().bitmapChache["green.png"] = std::make_shared<raster::Picture>(128, 128, Rgba{0, 255, 0, 255});
    auto image = std::make_shared<MyImage>(engine.get());
    image->setX(800);
    image->setY(400);
    image->setPicture("green.png");
    engine->Add2DObject(3, image, frontLayer1);

    auto list = std::make_shared<MyList>(engine.get());
    list->setX(40);
    list->setY(400);
    for (const char* text : {"one", "two", "three"}) list->addItem(text);
    list->setSelectedIndex(0);
    engine->Add2DObject(4, list, frontLayer1);

    const raster::Picture& shot = draw();
    ASSERT_EQ(shot.width(), 320);
    // Rectangle: design (40, 40) to (240, 160), pixels 10..60 by 10..40.
    EXPECT_TRUE(near(shot.pixel(30, 25), {255, 0, 0, 255}));
    EXPECT_TRUE(near(shot.pixel(65, 25), {0, 0, 0, 255}));
    // Label: white ink inside its box, nothing right of it.
    EXPECT_TRUE(anyNear(shot, 100, 10, 160, 40, {255, 255, 255, 255}, 30));
    EXPECT_FALSE(anyNear(shot, 200, 10, 300, 40, {255, 255, 255, 255}, 30));
    // Image: design (800, 400) to (928, 528).
    EXPECT_TRUE(near(shot.pixel(216, 116), {0, 255, 0, 255}));
    // List: the selected first row in the selection colour, at design (40, 400).
    EXPECT_TRUE(anyNear(shot, 11, 101, 80, 110, {0x2F, 0x6F, 0xB0, 255}, 4));
}

TEST_F(WidgetsRenderTest, AlertDrawsItsPanelOnTheTopLayerWhileTheGameIsPaused)
{
    engine->Pause();
    auto alert = std::make_shared<MyAlert>("Error", "Something failed", 640, 360, engine.get());
    alert->setX(320);
    alert->setY(180);
    alert->Open();
    const raster::Picture& shot = draw();
    // The panel spans design (320, 180) to (960, 540): pixels 80..240 by 45..135.
    const Rgba panel{0x13, 0x17, 0x1A, 255};
    EXPECT_TRUE(near(shot.pixel(160, 100), panel));
    EXPECT_TRUE(near(shot.pixel(84, 130), panel) || anyNear(shot, 84, 120, 120, 132, {0x3A, 0x40, 0x46, 255}, 3));
    EXPECT_TRUE(near(shot.pixel(40, 90), {0, 0, 0, 255}));
    // The footer's buttons draw in the button colour.
    EXPECT_TRUE(anyNear(shot, 82, 120, 150, 134, {0x3A, 0x40, 0x46, 255}, 3));
    EXPECT_EQ(engine->playStatus(), PlayStatus::Pause);
}

}  // namespace
}  // namespace torvane::testing
