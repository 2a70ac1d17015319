#pragma once

#include <optional>

#include "platform/raster/CairoCanvas.hpp"
#include "platform/raster/Picture.hpp"

namespace torvane::raster {

// Line and fill drawing into a picture, in the authoring tool's drawing model: a line style
// and a fill apply to what is drawn after them; moveTo/lineTo/curveTo build a path that is
// stroked as it goes and filled (closed) at endFill; circles and rectangles are whole shapes
// that are filled and stroked at once. The picture receives the drawing at finish() (which
// may come more than once) and when the painter goes away.
class VectorPainter {
public:
    explicit VectorPainter(Picture& picture);
    ~VectorPainter();
    VectorPainter(const VectorPainter&) = delete;
    VectorPainter& operator=(const VectorPainter&) = delete;

    // Thickness 0 is a hairline of one pixel; a NaN or negative thickness draws no line.
    void lineStyle(double thickness, std::uint32_t rgb, double alpha = 1.0);
    void noLine();
    // A dash and a gap in pixels; a dash plus gap that is not positive (or a negative part)
    // draws a solid line.
    void dashes(double dash, double gap);
    void beginFill(std::uint32_t rgb, double alpha = 1.0);
    void endFill();

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    // Quadratic curve through the control point to the anchor.
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);

    void drawCircle(double x, double y, double radius);
    void drawRect(double x, double y, double width, double height);
    // Corners are quarter ellipses of the given width and height (height defaults to width).
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth, double ellipseHeight = -1);

    void clear();  // everything back to transparent, styles kept
    void finish();

private:
    // Fills (closing each piece) and strokes the path built so far, then starts a new one.
    void flush();

    Picture& picture_;
    CairoCanvas canvas_;
    std::optional<Rgba> line_;
    double thickness_ = 1;
    double dash_ = 0, gap_ = 0;
    std::optional<Rgba> fill_;
    double penX_ = 0, penY_ = 0;
    bool pending_ = false;  // a path waits for flush
};

}  // namespace torvane::raster
