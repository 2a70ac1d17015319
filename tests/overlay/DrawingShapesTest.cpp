/*
 * Checks the vector routines by the path calls they make and the overlay icons by the pixels they
 * paint. The drawing routines accept any object with moveTo, lineTo and curveTo, so a recorder
 * takes the place of a drawing surface and keeps the calls in order. A test compares the string of
 * call letters first and then the end points that matter. The y axis points down, so positive
 * angles turn upwards on screen and give smaller y values.
 */
#include <cmath>
#include <numbers>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/DrawingShapes.hpp"
#include "overlay/Icons.hpp"
#include "overlay/OverlayIcons.hpp"

namespace torvane {
namespace {

// Records the path calls a routine makes.
struct Recorder {
    struct Call {
        char op;      // 'm', 'l', 'c'
        double x, y;  // the end point
    };
    void moveTo(double x, double y) { calls.push_back({'m', x, y}); }
    void lineTo(double x, double y) { calls.push_back({'l', x, y}); }
    // The control point is dropped, so these tests say where a curve ends but not how far it
    // bulges.
    void curveTo(double, double, double x, double y) { calls.push_back({'c', x, y}); }
    std::string ops() const
    {
        std::string s;
        for (const Call& c : calls) s += c.op;
        return s;
    }
    std::vector<Call> calls;
};

// The corners come from sines and cosines, so they are compared within a small tolerance.
void expectPoint(const Recorder::Call& c, double x, double y)
{
    EXPECT_NEAR(c.x, x, 1e-9);
    EXPECT_NEAR(c.y, y, 1e-9);
}

TEST(DrawingShapesTest, TrianglePolygonCorners)
{
    Recorder g;
    DrawingShapes::drawPolygon(g, 20, 20, 3, 20);
    ASSERT_EQ(g.ops(), "mlll");
    // The corners lie 120 degrees apart on a circle of radius 20 round (20, 20). The first is at
    // (40, 20); the second has x = 20 + 20 * cos 120 = 10 and y = 20 - 17.32. The last line
    // returns to the first corner.
    const double h = 20 * std::sqrt(3.0) / 2;
    expectPoint(g.calls[0], 40, 20);
    expectPoint(g.calls[1], 10, 20 - h);
    expectPoint(g.calls[2], 10, 20 + h);
    expectPoint(g.calls[3], 40, 20);
}

TEST(DrawingShapesTest, TooFewSidesOrPointsFailWithTheirTexts)
{
    Recorder g;
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { DrawingShapes::drawStar(g, 0, 0, 2, 5, 10); },
         "DrawingShapes.drawStar() - parameter 'points' needs to be atleast 3"},
        {[&] { DrawingShapes::drawPolygon(g, 0, 0, 2, 5); },
         "DrawingShapes.drawPolygon() - parameter 'sides' needs to be atleast 3"},
        {[&] { DrawingShapes::drawBurst(g, 0, 0, 1, 5, 10); },
         "DrawingShapes.drawBurst() - parameter 'sides' needs to be atleast 3"},
        {[&] { DrawingShapes::drawGear(g, 0, 0, 0); },
         "DrawingShapes.drawGear() - parameter 'sides' needs to be atleast 3"},
    };
    // The wording is compared exactly, spelling included. Getting past the call without a throw is
    // a failure as well.
    for (const auto& [call, text] : cases) {
        try {
            call();
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), text);
        }
    }
    // The counts are checked before the first path call, so a refused shape leaves nothing half
    // drawn.
    EXPECT_TRUE(g.calls.empty());
}

TEST(DrawingShapesTest, ArcBeginsAtItsStartPointAndAFullTurnIsTheMost)
{
    Recorder quarter;
    DrawingShapes::drawArc(quarter, 50, 50, 10, 90);  // centre (40, 50)
    ASSERT_EQ(quarter.ops(), "mcc");
    expectPoint(quarter.calls.back(), 40, 40);

    // 400 degrees is cut to 360. At 45 degrees a curve that makes eight curves, against two for
    // the quarter turn, and the pen ends where it began.
    Recorder full;
    DrawingShapes::drawArc(full, 50, 50, 10, 400);
    EXPECT_EQ(full.ops(), "mcccccccc");
    expectPoint(full.calls.back(), 50, 50);

    Recorder none;
    DrawingShapes::drawArc(none, 50, 50, 10, 0);
    EXPECT_EQ(none.ops(), "m");
}

TEST(DrawingShapesTest, WedgeGoesOutAlongAndBack)
{
    Recorder g;
    // The radii are 10 across and 5 down, so the 45 degree end point is (7.07, -3.54). The path
    // runs from the centre to the rim, along it and back to the centre.
    DrawingShapes::drawWedge(g, 0, 0, 10, 45, 0, 5);
    ASSERT_EQ(g.ops(), "mlcl");
    expectPoint(g.calls[1], 10, 0);
    expectPoint(g.calls[2], 10 * std::cos(std::numbers::pi / 4), -5 * std::sin(std::numbers::pi / 4));
    expectPoint(g.calls[3], 0, 0);
}

TEST(DrawingShapesTest, DashesAreCutAtTheEndAndThePenEndsThere)
{
    Recorder even;
    // Dash and gap default to 5 each: lines end at 5 and 15, and the pen moves on to 10 and 20.
    // The 12 long line below has room for one full dash and gap, then a dash cut to 2.
    DrawingShapes::drawDash(even, 0, 0, 20, 0);
    ASSERT_EQ(even.ops(), "mmlmlm");
    expectPoint(even.calls[2], 5, 0);
    expectPoint(even.calls[3], 10, 0);
    expectPoint(even.calls[5], 20, 0);

    Recorder cut;
    DrawingShapes::drawDash(cut, 0, 0, 0, 12);
    ASSERT_EQ(cut.ops(), "mmlml");
    expectPoint(cut.calls.back(), 0, 12);
}

TEST(DrawingShapesTest, DashPatternThatIsNotPositiveDrawsASolidLine)
{
    // Dash plus gap comes to 0, 0 and -1 here. A step like that never gets nearer the end of the
    // line, so the pattern is given up for one plain stroke.
    for (auto [dash, gap] : {std::pair{0.0, 0.0}, std::pair{-5.0, 5.0}, std::pair{5.0, -6.0}}) {
        Recorder g;
        DrawingShapes::drawDash(g, 0, 0, 30, 40, dash, gap);
        ASSERT_EQ(g.ops(), "ml") << dash << "," << gap;
        expectPoint(g.calls[1], 30, 40);
    }
}

TEST(DrawingShapesTest, LineDirections)
{
    Recorder h, v, other;
    // The third number is the end coordinate, not a length: from (1, 2) the line goes to (9, 2) or
    // (1, 9). An unknown direction moves the pen and draws nothing.
    DrawingShapes::drawLine(h, 1, 2, 9);
    DrawingShapes::drawLine(v, 1, 2, 9, DrawingShapes::VERTICAL_LINE);
    DrawingShapes::drawLine(other, 1, 2, 9, "sideways");
    expectPoint(h.calls.back(), 9, 2);
    expectPoint(v.calls.back(), 1, 9);
    EXPECT_EQ(other.ops(), "m");
}

TEST(DrawingShapesTest, GearWalksToothAndBaseCornersThenItsHole)
{
    Recorder g;
    DrawingShapes::drawGear(g, 0, 0, 4, 80, 4, 0, 3, 2);
    // Four teeth of four corners make 16 lines, and the three-sided hole adds "mlll". A tooth
    // takes 90 degrees, a quarter of it 22.5, so the first corner is at 90 - 3 * 22.5 = 22.5
    // degrees, or pi / 8.
    EXPECT_EQ(g.ops(), "m" + std::string(16, 'l') + "mlll");
    expectPoint(g.calls[1], 80 * std::cos(std::numbers::pi / 8),
                -80 * std::sin(std::numbers::pi / 8));  // 3 quarter steps back from 90
    expectPoint(g.calls[16], 4, 0);
}

TEST(OverlayIconsTest, CancelIconIsAGreyCrossWithClearCorners)
{
    const raster::Picture p = OverlayIcons::CancelPicture();
    ASSERT_EQ(p.width(), 30);
    ASSERT_EQ(p.height(), 30);
    EXPECT_EQ(p.pixel(15, 15), (raster::Rgba{0xAA, 0xAA, 0xAA, 255}));
    EXPECT_EQ(p.pixel(10, 10), (raster::Rgba{0xAA, 0xAA, 0xAA, 255}));
    EXPECT_EQ(p.pixel(0, 0).a, 0);
    EXPECT_EQ(p.pixel(29, 0).a, 0);
    // Lies between the two upper arms, which tells a cross from a filled square.
    EXPECT_EQ(p.pixel(15, 2).a, 0);
    const auto image = Icons::CancelIcon();
    EXPECT_EQ(image->width(), 30);
}

TEST(OverlayIconsTest, ColorSkinIsOneOpaquePixel)
{
    const raster::Picture p = OverlayIcons::ColorSkinPicture(0x13171A, 1);
    ASSERT_EQ(p.width(), 1);
    ASSERT_EQ(p.height(), 1);
    EXPECT_EQ(p.pixel(0, 0), (raster::Rgba{0x13, 0x17, 0x1A, 255}));
}

TEST(OverlayIconsTest, FilledShapesCoverTheirMiddles)
{
    const raster::Picture star = OverlayIcons::FavoritePicture(0xFF0000);
    EXPECT_EQ(star.pixel(20, 20), (raster::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(star.pixel(1, 39).a, 0);
    const raster::Picture play = OverlayIcons::PlayPicture();
    EXPECT_EQ(play.pixel(25, 20), (raster::Rgba{0xAA, 0xAA, 0xAA, 255}));
    EXPECT_EQ(play.pixel(5, 20).a, 0);  // left of the triangle's back edge at x 10
    const raster::Picture lines = OverlayIcons::ThreeLinesPicture(12);
    EXPECT_EQ(lines.pixel(6, 12).a, 255);
    EXPECT_EQ(lines.pixel(6, 7).a, 0);
}

}  // namespace
}  // namespace torvane
