/*
 * Renders a scrolling text box and a list through the 2D stage and reads the pixels back, to check
 * that content is cut exactly at the edges of its box. Each frame clears to black, draws the
 * display tree and copies the back buffer, so a pixel that is not black comes from the control
 * under test. Both controls stand at y = 100, and the tests compare bands of rows above, inside
 * and below them. A new size or scroll position is judged on a frame taken after the change.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/app/Stage.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/ui/List.hpp"
#include "platform/ui/ScrollText.hpp"

namespace torvane::ui {
namespace {

using raster::Rgba;

// A 400 x 300 surface with a stage of the same size: pixels are design units.
class ClipRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::StageOptions options;
        options.width = 400;
        options.height = 300;
        options.resizable = false;
        window = app::Stage::create(options);
        device = std::make_unique<gfx::Device>(*window);
        stage = std::make_unique<display2d::Stage2D>(400, 300);
        stage->setViewport({0, 0, 400, 300});
    }
    // Runs against the order of creation: the 2D stage goes while the device still exists, and the
    // device while the window does.
    void TearDown() override
    {
        stage.reset();
        device.reset();
        window.reset();
    }
    raster::Picture frame()
    {
        // Without the clear, pixels of an earlier frame could stay and be counted as lit.
        device->clear(0, 0, 0);
        stage->render(*device);
        return device->readBackBuffer();
    }
    // Pixels other than black in rows [top, bottom).
    static int litPixels(const raster::Picture& shot, int top, int bottom)
    {
        int lit = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const Rgba p = shot.pixel(x, y);
                // A channel has to exceed 8 to count, which leaves out near-black. The condition
                // adds 0 or 1.
                lit += p.r > 8 || p.g > 8 || p.b > 8;
            }
        }
        return lit;
    }

    std::unique_ptr<app::Stage> window;
    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<display2d::Stage2D> stage;
};

TEST_F(ClipRenderTest, ScrollTextShowsOnlyTheLinesInsideItsBox)
{
    auto text = std::make_shared<ScrollText>(300, 60);
    text->setPosition(50, 100);
    std::string lines;
    for (int i = 0; i < 12; ++i) {
        lines += "Line number " + std::to_string(i) + "\n";
    }
    text->setText(lines);
    stage->root().addChild(text);
    ASSERT_GT(text->maxVerticalScrollPosition(), 100) << "the text is far taller than its box";
    auto shot = frame();
    EXPECT_GT(litPixels(shot, 100, 160), 0);
    EXPECT_EQ(litPixels(shot, 0, 100), 0);
    // The box ends at 100 + 60 = 160; counting from 161 leaves the edge row itself unjudged.
    EXPECT_EQ(litPixels(shot, 161, 300), 0) << "lines below the box are clipped";

    text->setSize(300, 120);
    shot = frame();
    // The box now ends at 100 + 120 = 220, so this band, which had to be black a frame ago, must
    // hold text.
    EXPECT_GT(litPixels(shot, 170, 220), 0) << "a taller box shows more lines";
    EXPECT_EQ(litPixels(shot, 221, 300), 0);
}

TEST_F(ClipRenderTest, ListShowsTheInsideHalfOfARowCutByItsEdgesAndNothingBeyond)
{
    auto list = std::make_shared<List>();
    list->setPosition(50, 100);
    // A row and the one-unit gap after it. A box of three pitches shows rows 0 to 2 when
    // unscrolled.
    const double pitch = list->rowHeight() + 1;
    list->setSize(300, 3 * pitch);
    for (int i = 0; i < 6; ++i) {
        // The rows carry no text, so the pixel probed at x = 200 cannot fall on a letter.
        list->addItem(std::make_shared<ListItem>(ListItem{"", {}}));
    }
    stage->root().addChild(list);
    const auto rowPixel = [&](const raster::Picture& shot, int y) { return shot.pixel(200, y); };
    // Row 0 starts at y = 100 and ends after rowHeight, so this pixel lies between rows 0 and 1.
    // It gives the colour a row has to differ from for the later checks to mean anything.
    const Rgba listBackground = rowPixel(frame(), static_cast<int>(100 + list->rowHeight()));  // the gap
    const Rgba row = rowPixel(frame(), 102);
    ASSERT_NE(row, listBackground);

    // Row 3 now starts half a row above the bottom edge, since 3 * pitch - rowHeight / 2 is inside
    // a box 3 * pitch high. Rows 0 and 3 are therefore both cut in the middle.
    list->setVerticalScrollPosition(list->rowHeight() / 2);
    const auto shot = frame();
    EXPECT_EQ(rowPixel(shot, 101), row) << "the lower half of row 0 at the top edge";
    EXPECT_EQ(rowPixel(shot, static_cast<int>(100 + 3 * pitch) - 2), row) << "the upper half of row 3";
    EXPECT_EQ(litPixels(shot, 0, 100), 0);
    EXPECT_EQ(litPixels(shot, static_cast<int>(100 + 3 * pitch) + 1, 300), 0) << "nothing below the box";
}

}  // namespace
}  // namespace torvane::ui
