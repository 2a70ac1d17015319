/*
 * Checks picture scaling, text, glow and vector painting by drawing into in-memory pictures and
 * reading pixels back. Where smoothing or fonts affect the result, the tests compare counts,
 * bounds or sizes; exact colours are expected at pixels well inside a shape or well clear of it.
 * The vector tests end the painter's scope or call finish() before they look at the picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/raster/GlowFilter.hpp"
#include "platform/raster/PictureError.hpp"
#include "platform/raster/PictureScaler.hpp"
#include "platform/raster/TextPainter.hpp"
#include "platform/raster/VectorPainter.hpp"

using namespace torvane::raster;

namespace {

// Counts pixels whose alpha reaches minAlpha. The default of 128 skips faint antialiased edges;
// callers pass 1 to count the slightest trace, as with halos or when nothing at all may be drawn.
int inkPixels(const Picture& p, int minAlpha = 128)
{
    int count = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) count += p.pixel(x, y).a >= minAlpha;
    return count;
}

}  // namespace

TEST(PictureScalerTest, GrowingSmoothsBetweenPixelsAndKeepsCorners)
{
    Picture source(2, 1);
    source.setPixel(0, 0, {0, 0, 0, 255});
    source.setPixel(1, 0, {255, 255, 255, 255});
    const Picture big = PictureScaler::scale(source, 8, 2);
    ASSERT_EQ(big.width(), 8);
    ASSERT_EQ(big.height(), 2);
    EXPECT_LT(big.pixel(0, 0).r, 40);
    EXPECT_GT(big.pixel(7, 1).r, 215);
    // Column 4 has its centre at 4.5 / 8 * 2 = 1.125 in source pixels, between the source centres
    // 0.5 and 1.5. Linear blending gives 0.625 * 255, about 159, whereas nearest-neighbour would
    // give 255.
    const int middle = big.pixel(4, 0).r;
    EXPECT_GT(middle, 60);  // smoothed, not nearest-neighbour
    EXPECT_LT(middle, 195);
}

TEST(PictureScalerTest, ShrinkingAveragesAndKeepsStraightColour)
{
    // A checkerboard shrinks to its average; a half-transparent red stays red, not darkened.
    Picture board(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) board.setPixel(x, y, (x + y) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
    // Each target pixel covers an 8 x 8 block with 32 black and 32 white pixels, so its average is
    // 127.5.
    const Picture small = PictureScaler::scale(board, 2, 2);
    EXPECT_NEAR(small.pixel(1, 1).g, 128, 20);

    // Blending works on colour multiplied by alpha, where this red is 128. The result has to be
    // divided by alpha again to come back as 255.
    const Picture red = PictureScaler::scale(Picture(4, 4, {255, 0, 0, 128}), 2, 2, Background::Transparent);
    EXPECT_NEAR(red.pixel(0, 0).r, 255, 3);
    EXPECT_NEAR(red.pixel(0, 0).a, 128, 3);
}

TEST(PictureScalerTest, BackgroundDecidesWhatTransparentSourceLeaves)
{
    const Picture clear(4, 4);
    EXPECT_EQ(PictureScaler::scale(clear, 3, 3, Background::Transparent).pixel(1, 1), Rgba{});
    EXPECT_EQ(PictureScaler::scale(clear, 3, 3, Background::Opaque).pixel(1, 1), (Rgba{0, 0, 0, 255}));
    // A zero target size yields an empty picture, while a size beyond the limit throws: 2^15 x
    // 2^15 is 2^30 pixels.
    EXPECT_TRUE(PictureScaler::scale(clear, 0, 5).empty());
    EXPECT_THROW(PictureScaler::scale(clear, 1 << 15, 1 << 15), PictureError);
}

TEST(TextPainterTest, MissingFamilyFallsBackAndLeavesInk)
{
    EXPECT_EQ(TextPainter::resolveFamily("No Such Family Anywhere"), "DejaVu Sans");
    EXPECT_EQ(TextPainter::resolveFamily(""), "DejaVu Sans");
    TextStyle style;
    style.family = "No Such Family Anywhere";
    style.size = 24;
    style.colour = {0, 0, 255, 255};
    const Picture text = TextPainter::render("Hello", style);
    EXPECT_GT(text.width(), 40);
    EXPECT_GT(text.height(), 20);
    EXPECT_GT(inkPixels(text), 30);
    // Ink keeps the colour (straight alpha, not darkened by premultiplication).
    bool blue = false;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x) blue |= text.pixel(x, y) == Rgba{0, 0, 255, 255};
    EXPECT_TRUE(blue);
}

TEST(TextPainterTest, MeasureGrowsWithSizeBoldAndWraps)
{
    TextStyle style;
    style.size = 16;
    const TextSize normal = TextPainter::measure("Wide text here", style);
    // Bold stays on for the rest of the test, so the larger and the wrapped text are bold while
    // normal is not.
    style.bold = true;
    const TextSize bold = TextPainter::measure("Wide text here", style);
    EXPECT_GT(bold.width, normal.width);
    style.size = 32;
    EXPECT_GT(TextPainter::measure("Wide text here", style).height, normal.height);
    style.size = 16;
    // Half the width of the single line forces at least two lines. The height check below allows
    // two pixels of slack in the line spacing.
    style.wrapWidth = normal.width / 2;
    const TextSize wrapped = TextPainter::measure("Wide text here", style);
    EXPECT_LE(wrapped.width, style.wrapWidth);
    EXPECT_GE(wrapped.height, 2 * normal.height - 2);
}

TEST(TextPainterTest, AlignmentPlacesInkWithinTheWidth)
{
    TextStyle style;
    style.size = 20;
    // Scans column by column from the left and returns the first one with solid ink. The -1 for a
    // blank picture is below each minColumn, so text that was not drawn fails the test too.
    const auto firstInkColumn = [](const Picture& p) {
        for (int x = 0; x < p.width(); ++x)
            for (int y = 0; y < p.height(); ++y)
                if (p.pixel(x, y).a > 128) return x;
        return -1;
    };
    struct Case {
        TextAlign align;
        int minColumn, maxColumn;
    };
    // No wrap width is set, so the text is aligned within the 200-wide picture: centred text
    // starts somewhat left of 100, and right-aligned text starts shortly before 200.
    for (const Case c :
         {Case{TextAlign::Left, 0, 10}, Case{TextAlign::Center, 60, 110}, Case{TextAlign::Right, 140, 200}}) {
        Picture p(200, 30);
        style.align = c.align;
        TextPainter::draw(p, 0, 0, "ab", style);
        const int column = firstInkColumn(p);
        EXPECT_GE(column, c.minColumn) << static_cast<int>(c.align);
        EXPECT_LE(column, c.maxColumn) << static_cast<int>(c.align);
    }
}

TEST(TextPainterTest, GlowAndShadowAddSoftPixelsAroundInk)
{
    TextStyle style;
    style.size = 20;
    const Picture plain = TextPainter::render("I", style);
    style.glow = Glow{{255, 255, 0, 255}, 8, 8, 2, 1};
    const Picture glowing = TextPainter::render("I", style);
    EXPECT_GT(glowing.width(), plain.width());
    // The threshold of 1 matters, since the default would leave out the faint outer part of the
    // halo.
    EXPECT_GT(inkPixels(glowing, 1), inkPixels(plain, 1));
    // Removes the glow so that the extra pixels counted next can come only from the shadow.
    style.glow.reset();
    style.shadow = DropShadow{};
    const Picture shadowed = TextPainter::render("I", style);
    EXPECT_GT(inkPixels(shadowed, 1), inkPixels(plain, 1));
}

TEST(TextPainterTest, DrawWithGlowKeepsPictureBackgroundUnglowed)
{
    Picture p(60, 40, {0, 255, 0, 255});
    TextStyle style;
    style.glow = Glow{};
    // The picture is opaque throughout, so the glow has to grow from the text's coverage and not
    // from the picture's. The corner pixel, far from the text, must keep its exact colour.
    TextPainter::draw(p, 5, 5, "x", style);
    EXPECT_EQ(p.pixel(59, 39), (Rgba{0, 255, 0, 255}));
}

TEST(GlowFilterTest, GlowSpreadsColourAroundOpaqueDotOnly)
{
    Picture p(21, 21);
    p.setPixel(10, 10, {255, 255, 255, 255});
    // The dot itself stays white because the glow lies beneath it. Two columns away only glow is
    // visible, in full red with reduced alpha, and the corner, ten pixels off on both axes, is out
    // of reach.
    GlowFilter::apply(p, Glow{{255, 0, 0, 255}, 6, 6, 4, 1});
    EXPECT_EQ(p.pixel(10, 10), (Rgba{255, 255, 255, 255}));
    const Rgba near = p.pixel(12, 10);
    EXPECT_EQ(near.r, 255);
    EXPECT_EQ(near.g, 0);
    EXPECT_GT(near.a, 0);
    EXPECT_EQ(p.pixel(0, 0).a, 0);
}

TEST(VectorPainterTest, ShapesFillWhereExpected)
{
    Picture p(100, 100);
    {
        // The inner block ends the painter's life before the pixels are read; finish() is not
        // called here.
        VectorPainter painter(p);
        painter.beginFill(0xff0000);
        painter.drawRect(10, 10, 20, 20);
        // Starting a new fill must not recolour the shape drawn before it, so each shape is
        // checked for its own colour below.
        painter.beginFill(0x00ff00, 0.5);
        painter.drawCircle(70, 30, 10);
        painter.beginFill(0x0000ff);
        painter.drawRoundRect(10, 60, 40, 30, 20);
        painter.endFill();
    }
    EXPECT_EQ(p.pixel(20, 20), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(p.pixel(9, 9).a, 0);
    // Half opacity is 127.5, rounded to 128, and the green stays at 255 because colours are stored
    // unmultiplied.
    EXPECT_EQ(p.pixel(70, 30), (Rgba{0, 255, 0, 128}));
    EXPECT_EQ(p.pixel(70, 43).a, 0);
    EXPECT_EQ(p.pixel(30, 75), (Rgba{0, 0, 255, 255}));
    // Taking 20 as the corner's diameter, its arc is centred on (20, 70) with radius 10. The
    // centre of this pixel, (11.5, 61.5), is about 12 away.
    EXPECT_EQ(p.pixel(11, 61).a, 0);  // the rounded corner leaves it out
    EXPECT_EQ(p.pixel(50, 50).a, 0);
}

TEST(VectorPainterTest, PathIsStrokedAndClosedByEndFill)
{
    Picture p(100, 100);
    VectorPainter painter(p);
    painter.lineStyle(4, 0xffffff);
    painter.beginFill(0x0000ff);
    painter.moveTo(10, 10);
    painter.lineTo(90, 10);
    // Halfway along, the curve weighs start, control and end by 1/4, 1/2 and 1/4: x = 22.5 + 45 +
    // 2.5 = 70, and y comes to the same.
    painter.curveTo(90, 90, 10, 90);  // bulges toward (90, 90)
    // The path stops at (10, 90); closing it adds the left edge back to (10, 10), which bounds the
    // fill.
    painter.endFill();
    painter.finish();
    EXPECT_EQ(p.pixel(50, 10), (Rgba{255, 255, 255, 255}));  // stroke
    EXPECT_EQ(p.pixel(40, 40), (Rgba{0, 0, 255, 255}));      // inside the closed fill
    EXPECT_EQ(p.pixel(62, 62), (Rgba{0, 0, 255, 255}));      // inside the curve, which passes (70, 70)
    EXPECT_EQ(p.pixel(80, 80).a, 0);                         // beyond it
}

TEST(VectorPainterTest, DashesGapOrDrawSolidWhenNotPositive)
{
    struct Case {
        double dash, gap;
        bool solid;
    };
    // Dashes need both lengths positive. Equal dashes and gaps light about half of the 100
    // columns, and the limit of 70 leaves room for soft dash ends; the other cases must give an
    // unbroken line.
    for (const Case c : {Case{6, 6, false}, Case{0, 0, true}, Case{-4, 2, true}, Case{5, -5, true}}) {
        Picture p(100, 10);
        VectorPainter painter(p);
        painter.lineStyle(2, 0xffffff);
        painter.dashes(c.dash, c.gap);
        painter.moveTo(0, 5);
        painter.lineTo(100, 5);
        painter.finish();
        int lit = 0;
        // A line of width 2 centred on y 5 covers rows 4 and 5 fully, so row 5 shows full ink
        // wherever a dash lies.
        for (int x = 0; x < 100; ++x) lit += p.pixel(x, 5).a > 128;
        if (c.solid)
            EXPECT_GE(lit, 99) << c.dash << "/" << c.gap;
        else
            EXPECT_LT(lit, 70) << c.dash << "/" << c.gap;
    }
}

TEST(VectorPainterTest, NoLineAndNonFiniteInputDrawNothing)
{
    Picture p(20, 20);
    VectorPainter painter(p);
    // A NaN width has to mean no line at all, or the segment below would leave ink.
    painter.lineStyle(std::nan(""), 0xffffff);
    painter.moveTo(0, 10);
    painter.lineTo(20, 10);
    painter.beginFill(0xffffff);
    painter.drawCircle(10, 10, std::nan(""));
    // An infinite rectangle is dropped whole, not clipped to the picture.
    painter.drawRect(0, 0, std::numeric_limits<double>::infinity(), 5);
    painter.finish();
    EXPECT_EQ(inkPixels(p, 1), 0);
}
