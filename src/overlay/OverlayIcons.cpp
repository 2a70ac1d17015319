/*
 * Draws small icons with vector commands into bitmaps sized for each one. Every method paints a
 * local picture through its own painter, calls `finish` once the last shape is in, and returns the
 * picture by value, so no state is shared between calls.
 */
#include "overlay/OverlayIcons.hpp"

#include <algorithm>

#include "overlay/DrawingShapes.hpp"
#include "platform/raster/VectorPainter.hpp"

namespace torvane {

raster::Picture OverlayIcons::CancelPicture()
{
    raster::Picture picture(30, 30);
    raster::VectorPainter g(picture);
    g.lineStyle(4, kGrey, 1);
    g.moveTo(5, 5);
    g.lineTo(25, 25);
    g.moveTo(25, 5);
    g.lineTo(5, 25);
    g.finish();
    return picture;
}

raster::Picture OverlayIcons::ColorSkinPicture(std::uint32_t color, double alpha)
{
    // One pixel is enough for a plain colour. An alpha outside 0 to 1 is brought to the nearer
    // end, so 1.5 becomes 1.
    return raster::Picture(1, 1, raster::Rgba::fromRgb(color, std::clamp(alpha, 0.0, 1.0)));
}

raster::Picture OverlayIcons::ThreeLinesPicture(int width)
{
    // A width of zero or less still gives a picture one pixel wide. The height of 25 holds three
    // bars of 5 with gaps of 5 between them.
    raster::Picture picture(std::max(1, width), 25);
    raster::VectorPainter g(picture);
    g.beginFill(kGrey);
    for (int y : {0, 10, 20}) {
        g.drawRect(0, y, width, 5);
    }
    g.endFill();
    g.finish();
    return picture;
}

raster::Picture OverlayIcons::SearchPicture()
{
    raster::Picture picture(30, 30);
    raster::VectorPainter g(picture);
    g.lineStyle(4, kGrey);
    g.drawCircle(12, 12, 10);
    // The handle starts about 11.3 from the circle's centre at (12, 12), just beyond the radius of
    // 10, so it meets the ring without crossing the lens.
    g.moveTo(20, 20);
    g.lineTo(30, 30);
    g.finish();
    return picture;
}

raster::Picture OverlayIcons::SearchGoPicture()
{
    raster::Picture picture(35, 30);
    raster::VectorPainter g(picture);
    g.lineStyle(6, kGrey);
    g.beginFill(kGrey);
    g.moveTo(0, 15);
    g.lineTo(20, 15);
    DrawingShapes::drawPolygon(g, 22, 15, 3, 10);
    g.endFill();
    g.finish();
    return picture;
}

raster::Picture OverlayIcons::FavoritePicture(std::uint32_t color)
{
    raster::Picture picture(40, 40);
    raster::VectorPainter g(picture);
    g.beginFill(color);
    DrawingShapes::drawStar(g, 20, 20, 5, 10, 20, 18);
    g.endFill();
    g.finish();
    return picture;
}

raster::Picture OverlayIcons::PlayPicture()
{
    raster::Picture picture(40, 40);
    raster::VectorPainter g(picture);
    g.beginFill(kGrey);
    DrawingShapes::drawPolygon(g, 20, 20, 3, 20);
    g.endFill();
    g.finish();
    return picture;
}

}  // namespace torvane
