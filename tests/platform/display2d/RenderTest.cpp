/*
 * Draws small scenes through a stage and graphics device and checks single pixels of the picture
 * read back. The fixture builds surface, device and display tree; a test then adds sprites, images
 * or text under the root, and frame() clears, renders and reads the result. Expected positions
 * follow one rule: pixel x is design x / 4 and pixel y is 30 + design y / 4. The clip test at the
 * end needs no device, because hit testing and bounds are asked of the display objects directly.
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/app/Stage.hpp"
#include "platform/display2d/Image.hpp"
#include "platform/display2d/Quad.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/display2d/TextField.hpp"
#include "platform/gfx/Device.hpp"

using namespace torvane::display2d;
using torvane::raster::Rgba;

namespace {

// A 320 x 240 surface; the 1280 x 720 stage goes letterboxed into its middle 320 x 180 rows
// (30 pixels above and below), so one surface pixel is four design units.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device is made from the application stage, so that has to exist first. The viewport
        // is 320 x 180, which keeps the 16:9 shape of the 1280 x 720 design area.
        torvane::app::StageOptions options;
        options.width = 320;
        options.height = 240;
        options.resizable = false;
        app = torvane::app::Stage::create(options);
        device = std::make_unique<torvane::gfx::Device>(*app);
        stage = std::make_unique<Stage2D>(1280, 720);
        stage->setViewport({0, 30, 320, 180});
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, so that the display tree and then the device
        // go while the application stage they were used with still exists.
        stage.reset();
        device.reset();
        app.reset();
    }
    torvane::raster::Picture frame()
    {
        // Clearing to black first gives the tests a known background: a pixel that nothing covers
        // reads back as {0, 0, 0, 255}.
        device->clear(0, 0, 0);
        stage->render(*device);
        return device->readBackBuffer();
    }

    std::unique_ptr<torvane::app::Stage> app;
    std::unique_ptr<torvane::gfx::Device> device;
    std::unique_ptr<Stage2D> stage;
};

TEST_F(RenderTest, QuadLandsWhereDesignUnitsMapOntoTheViewport)
{
    auto q = std::make_shared<Quad>(400, 200, Rgba{255, 0, 0, 255});
    q->setPosition(400, 200);  // pixels (100..200, 30 + 50..100)
    stage->root().addChild(q);
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(150, 110), (Rgba{255, 0, 0, 255}));
    // The quad starts at pixel (100, 80), so this is one pixel inside its corner, while the checks
    // below lie two pixels outside its left and top edges and one row past its bottom edge at 130.
    EXPECT_EQ(shot.pixel(101, 81), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(98, 110), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(150, 78), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(150, 131), (Rgba{0, 0, 0, 255}));
}

TEST_F(RenderTest, NothingIsDrawnOutsideTheViewport)
{
    auto q = std::make_shared<Quad>(1280, 2000, Rgba{0, 255, 0, 255});
    // The quad spans design rows -500 to 1500, which map to pixel rows -95 to 405. Without the
    // viewport limit it would cover both letterbox bars.
    q->setPosition(0, -500);
    stage->root().addChild(q);
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(160, 10), (Rgba{0, 0, 0, 255}));   // letterbox bar above
    EXPECT_EQ(shot.pixel(160, 230), (Rgba{0, 0, 0, 255}));  // and below
    EXPECT_EQ(shot.pixel(160, 120), (Rgba{0, 255, 0, 255}));
}

TEST_F(RenderTest, AlphaMultipliesDownTheTreeAndHiddenDrawsNothing)
{
    auto holder = std::make_shared<Sprite>();
    holder->setAlpha(0.5);
    auto q = std::make_shared<Quad>(400, 400, Rgba{255, 255, 255, 255});
    holder->addChild(q);
    stage->root().addChild(holder);
    auto hidden = std::make_shared<Quad>(400, 400, Rgba{255, 0, 0, 255});
    hidden->setPosition(800, 0);
    hidden->setVisible(false);
    stage->root().addChild(hidden);
    const auto shot = frame();
    // The holder's alpha of 0.5 reaches the opaque white child: 255 * 0.5 over black is about 128,
    // and the tolerance allows for rounding.
    EXPECT_NEAR(shot.pixel(50, 60).r, 128, 2);
    // The hidden quad would cover pixels 200..300 across and 30..130 down, so this point would be
    // red if it were drawn.
    EXPECT_EQ(shot.pixel(250, 60), (Rgba{0, 0, 0, 255}));
}

TEST_F(RenderTest, ImageShowsItsPictureScaled)
{
    torvane::raster::Picture picture(2, 1, Rgba{0, 0, 255, 255});
    picture.setPixel(1, 0, Rgba{255, 255, 0, 255});
    auto image = Image::fromPicture(std::move(picture));
    image->texture()->setOptions({torvane::gfx::Wrap::Clamp, torvane::gfx::Smoothing::Nearest});
    // Two picture pixels at scale 200 make 400 x 200 design units, or 100 x 50 surface pixels. The
    // colour changes at surface x = 50, between the two points checked below.
    image->setScaleX(200);
    image->setScaleY(200);
    stage->root().addChild(image);
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(20, 60), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(shot.pixel(80, 60), (Rgba{255, 255, 0, 255}));
}

TEST_F(RenderTest, TextWithAMissingFamilyDrawsInTheFallbackFont)
{
    auto text = std::make_shared<TextField>(1200, 0, "HHHH");
    text->setFontName("No Such Family Anywhere");
    text->setFontSize(160);
    text->setColour(0xFFFFFF);
    // The field is created with height 0, so the height checked below must come from the text
    // itself.
    text->setAutoHeight(true);
    stage->root().addChild(text);
    EXPECT_GT(text->height(), 100);
    const auto shot = frame();
    int lit = 0;
    // These 60 rows are the top 240 design units of the stage, enough for one line of a 160-unit
    // font. The text is white on black, so the red channel alone tells lit pixels from background.
    for (int y = 30; y < 90; ++y) {
        for (int x = 0; x < 320; ++x) {
            lit += shot.pixel(x, y).r > 128 ? 1 : 0;
        }
    }
    // A loose lower bound, because the exact glyph shapes depend on the font that the fallback
    // family yields.
    EXPECT_GT(lit, 200);
    EXPECT_EQ(torvane::raster::TextPainter::resolveFamily("No Such Family Anywhere"),
              torvane::raster::TextPainter::kFallbackFamily);
}

}  // namespace

namespace {

TEST_F(RenderTest, GlowShinesAroundAnImageWithoutMovingIt)
{
    torvane::raster::Picture square(10, 10, Rgba{255, 255, 255, 255});
    torvane::raster::Glow glow;
    glow.colour = Rgba{0, 255, 0, 255};
    glow.blurX = glow.blurY = 8;
    glow.strength = 4;
    auto image = Image::fromPicture(std::move(square), glow);
    EXPECT_EQ(image->width(), 10);  // the halo is outside the bounds
    // The image is enlarged after the glow is made, so the halo grows with it: one picture pixel
    // becomes 8 design units, or 2 surface pixels.
    image->setScaleX(8);
    image->setScaleY(8);
    image->setPosition(400, 200);  // pixels (100..120, 80..100)
    stage->root().addChild(image);
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(110, 90), (Rgba{255, 255, 255, 255}));
    // The square begins at x = 100, so this is under two picture pixels outside it. Strong green
    // with little red shows the glow colour and not a spread of the white square; the black check
    // at x = 60 lies 20 picture pixels away.
    const Rgba halo = shot.pixel(97, 90);  // just left of the picture
    EXPECT_GT(halo.g, 100);
    EXPECT_LT(halo.r, 50);
    EXPECT_EQ(shot.pixel(60, 90), (Rgba{0, 0, 0, 255}));
}

}  // namespace

namespace {

// The quad comes back without a parent, and its position is read in the coordinates of whichever
// sprite it is later added to.
std::shared_ptr<Quad> quadAt(double x, double y, double w, double h, Rgba colour)
{
    auto q = std::make_shared<Quad>(w, h, colour);
    q->setPosition(x, y);
    return q;
}

constexpr Rgba kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// One surface pixel is four units; the stage's rows start 30 pixels down.
TEST_F(RenderTest, ClipKeepsASpriteInsideItsRectAndLeavesItsNeighboursWhole)
{
    stage->root().addChild(quadAt(0, 0, 400, 400, kBlue));  // pixels 0..100, 30..130
    auto clipped = std::make_shared<Sprite>();
    clipped->setClipRect(Bounds{400, 0, 400, 400});  // pixels 100..200, 30..130
    // Large enough to cover the whole stage, so the edges of the red area come from the clip and
    // not from the quad.
    clipped->addChild(quadAt(0, 0, 1280, 720, kRed));
    stage->root().addChild(clipped);
    stage->root().addChild(quadAt(800, 400, 400, 320, kGreen));  // pixels 200..300, 130..210
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(50, 80), kBlue) << "drawn before the clip opened";
    EXPECT_EQ(shot.pixel(101, 31), kRed);
    EXPECT_EQ(shot.pixel(198, 128), kRed);
    EXPECT_EQ(shot.pixel(98, 80), kBlue) << "the clipped quad covers nothing left of its rect";
    EXPECT_EQ(shot.pixel(202, 80), kBlack);
    EXPECT_EQ(shot.pixel(150, 132), kBlack);
    EXPECT_EQ(shot.pixel(250, 170), kGreen) << "drawn after the clip closed";
    EXPECT_EQ(shot.pixel(50, 170), kBlack);
}

TEST_F(RenderTest, NestedClipsKeepOnlyWhatBothHoldAndFollowTheirSprite)
{
    auto outer = std::make_shared<Sprite>();
    outer->setPosition(400, 0);
    outer->setScaleX(2);
    outer->setScaleY(2);
    // The clip is given in the sprite's own coordinates and moves and scales with it: the right
    // edge is 400 + 200 * 2 = 800.
    outer->setClipRect(Bounds{0, 0, 200, 200});  // stage 400..800 x 0..400
    auto inner = std::make_shared<Sprite>();
    inner->setClipRect(Bounds{100, 100, 400, 400});  // stage 600..1400 x 200..1000
    // Through the outer scale this spans stage x -600..3400 and y -1000..3000, so every edge
    // checked below belongs to a clip.
    inner->addChild(quadAt(-500, -500, 2000, 2000, kRed));
    outer->addChild(inner);
    stage->root().addChild(outer);
    const auto shot = frame();
    // Both hold stage 600..800 x 200..400: pixels 150..200, 80..130.
    EXPECT_EQ(shot.pixel(175, 105), kRed);
    EXPECT_EQ(shot.pixel(151, 81), kRed);
    EXPECT_EQ(shot.pixel(147, 105), kBlack);
    EXPECT_EQ(shot.pixel(175, 77), kBlack);
    EXPECT_EQ(shot.pixel(203, 105), kBlack);
    EXPECT_EQ(shot.pixel(175, 133), kBlack);
}

TEST(ClipTest, TouchesAndBoundsEndAtTheClip)
{
    auto clipped = std::make_shared<Sprite>();
    auto quad = quadAt(0, 0, 300, 300, kRed);
    clipped->addChild(quad);
    clipped->setClipRect(Bounds{50, 0, 100, 400});
    EXPECT_EQ(clipped->hitTest({60, 10}), quad);
    EXPECT_EQ(clipped->hitTest({160, 10}), nullptr) << "hidden by the clip";
    EXPECT_EQ(clipped->hitTest({40, 10}), nullptr);
    // The quad covers 0..300 both ways and the clip 50..150 across and 0..400 down; the bounds are
    // their overlap.
    const Bounds b = clipped->bounds();
    EXPECT_DOUBLE_EQ(b.x, 50);
    EXPECT_DOUBLE_EQ(b.width, 100);
    EXPECT_DOUBLE_EQ(b.height, 300) << "the content ends before the clip does";
    // An empty optional takes the clip away, and the point refused above reaches the quad again.
    clipped->setClipRect(std::nullopt);
    EXPECT_EQ(clipped->hitTest({160, 10}), quad);
}

}  // namespace
