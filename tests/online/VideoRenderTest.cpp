/*
 * Plays small generated clips in the video player, draws them on a real graphics device and checks
 * single pixels of the result. RenderRig places the player in a native stage, and shot() draws
 * that stage and reads the back buffer. The tests first run the rig until the player is visible
 * and has a decoded frame, as a shot taken earlier would have no video in it.
 */
#include <memory>

#include <gtest/gtest.h>

#include "online/VideoRig.hpp"
#include "platform/app/Stage.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/gfx/Device.hpp"

namespace torvane::testing {
namespace {

// Compares each channel on its own and ignores alpha: with the default tolerance a wanted 200
// accepts 186 to 214.
bool near(const raster::Rgba& got, const TestColour& want, int tolerance = 14)
{
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// The video player in a native stage of 320 x 240 drawn on a real GPU surface.
struct RenderRig : VideoRig {
    RenderRig()
    {
        app::StageOptions options;
        options.width = 320;
        options.height = 240;
        options.resizable = false;
        surface = app::Stage::create(options);
        device = std::make_unique<gfx::Device>(*surface);
        native = std::make_unique<display2d::Stage2D>(320, 240);
        native->setViewport({0, 0, 320, 240});
        player->setContainer(native->rootPtr());
        player->SetContainerSize(320, 240);
    }
    ~RenderRig()
    {
        // The player belongs to the base and outlives this body, so it is hidden while its
        // container still exists. The device goes before the surface it was created on.
        player->setVisible(false);
        native.reset();
        device.reset();
        surface.reset();
    }
    raster::Picture shot()
    {
        // The white ground makes undrawn pixels read as 255 and shows how strongly a
        // half-transparent player covers it.
        device->clear(255, 255, 255);
        native->render(*device);
        return device->readBackBuffer();
    }

    std::unique_ptr<app::Stage> surface;
    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<display2d::Stage2D> native;
};

TEST(VideoRenderTest, TheSurfaceShowsTheDecodedFramesLetterboxedOnBlack)
{
    RenderRig rig;
    rig.write("wide.flv", makeVideo(redThenGreen(), 64, 36));  // 16:9 in 4:3: bars above and below
    rig.player->setVideoURL("wide.flv");
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible() && rig.player->stream().frame(); }));
    // The button is hidden so that it cannot cover a sampled pixel.
    rig.player->setShowSkipButton(false);
    rig.player->setVisible(true);

    auto shot = rig.shot();
    // The 64 x 36 video is enlarged five times to 320 x 180, which leaves bars of 30 rows: 0 to 29
    // and 210 to 239. Rows 10 and 232 lie in the bars, 120 and 150 in the picture.
    EXPECT_TRUE(near(shot.pixel(160, 120), kRed)) << "centre " << shot.pixel(160, 120).argb();
    EXPECT_TRUE(near(shot.pixel(5, 150), kRed)) << "the frame spans the width";
    EXPECT_EQ(shot.pixel(160, 10), (raster::Rgba{0, 0, 0, 255})) << "black background above";
    EXPECT_EQ(shot.pixel(160, 232), (raster::Rgba{0, 0, 0, 255})) << "and below";

    rig.run(600);
    shot = rig.shot();
    EXPECT_TRUE(near(shot.pixel(160, 120), kGreen)) << "the next colour " << shot.pixel(160, 120).argb();

    rig.player->setAlpha(0.5);
    shot = rig.shot();
    // Half of white's 255 is 127.5, hence 128 with a small tolerance.
    EXPECT_TRUE(near(shot.pixel(160, 10), {128, 128, 128}, 3)) << "half-alpha black over white";

    rig.player->setVisible(false);
    shot = rig.shot();
    EXPECT_EQ(shot.pixel(160, 120), (raster::Rgba{255, 255, 255, 255})) << "hidden: nothing drawn";
}

TEST(VideoRenderTest, TheSkipButtonIsDrawnInsideTheVideosCorner)
{
    RenderRig rig;
    // A 4:3 clip fills the stage without bars, so the video's corner is also the stage's corner.
    rig.write("clip.flv", makeVideo({kBlue, kBlue, kBlue}, 64, 48));
    rig.player->setVideoURL("clip.flv");
    ASSERT_TRUE(rig.runUntil([&] { return rig.player->visible() && rig.player->stream().frame(); }));
    const auto& button = *rig.player->skipButton();
    ASSERT_GT(button.buttonWidth(), 0);
    const auto shot = rig.shot();
    // Bottom right: the box's half-white fill lightens the blue video under it.
    const int x = static_cast<int>(button.x() + 6), y = static_cast<int>(button.y() + button.buttonHeight() / 2);
    const raster::Rgba inside = shot.pixel(x, y);
    // A rise of 60 in red is far beyond the tolerance of 14, so plain blue video cannot pass for
    // the button.
    EXPECT_GT(inside.r, kBlue.r + 60) << inside.argb();
    EXPECT_TRUE(near(shot.pixel(20, 200), kBlue)) << "the rest is the video (its top quarter is noise)";
    EXPECT_GT(button.x(), 160);
    EXPECT_GT(button.y(), 120);
}

}  // namespace
}  // namespace torvane::testing
