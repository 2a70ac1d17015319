/*
 * Collects drawing calls into a Cairo path and paints that path on a canvas with the current fill
 * and line. Each style change flushes the waiting path first, so what was drawn earlier keeps the
 * style it was drawn under. The pen position is remembered apart from Cairo's own current point,
 * because a flush discards the path. The picture is updated when the canvas is written back, on
 * request or on destruction.
 */
#include "platform/raster/VectorPainter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvane::raster {

namespace {

bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

// The picture is held by reference and written to by the destructor, so it must outlive the
// painter.
VectorPainter::VectorPainter(Picture& picture) : picture_(picture), canvas_(picture)
{
    cairo_t* cr = canvas_.context();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
}

VectorPainter::~VectorPainter() { finish(); }

void VectorPainter::lineStyle(double thickness, std::uint32_t rgb, double alpha)
{
    flush();
    if (!(thickness >= 0)) {  // NaN and negative alike
        line_.reset();
        return;
    }
    // A thickness of 0.4 becomes 1, and infinity becomes 10000.
    thickness_ = std::min(std::max(thickness, 1.0), 1.0e4);
    line_ = Rgba::fromRgb(rgb, alpha);
}

void VectorPainter::noLine()
{
    flush();
    line_.reset();
}

void VectorPainter::dashes(double dash, double gap)
{
    // The values are stored as given; flush decides whether they make a usable pattern.
    flush();
    dash_ = dash;
    gap_ = gap;
}

void VectorPainter::beginFill(std::uint32_t rgb, double alpha)
{
    flush();
    fill_ = Rgba::fromRgb(rgb, alpha);
}

void VectorPainter::endFill()
{
    // Must run before the reset, or the waiting path would lose its fill.
    flush();
    fill_.reset();
}

void VectorPainter::moveTo(double x, double y)
{
    if (!finite(x, y)) return;
    // Does not flush, so several pieces can share one path, and the even-odd rule turns a piece
    // inside another into a hole.
    cairo_move_to(canvas_.context(), x, y);
    penX_ = x;
    penY_ = y;
    pending_ = true;
}

void VectorPainter::lineTo(double x, double y)
{
    if (!finite(x, y)) return;
    cairo_t* cr = canvas_.context();
    // After a flush the path is empty, so it resumes from the remembered pen, which starts at (0,
    // 0).
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, penX_, penY_);
    cairo_line_to(cr, x, y);
    penX_ = x;
    penY_ = y;
    pending_ = true;
}

void VectorPainter::curveTo(double controlX, double controlY, double anchorX, double anchorY)
{
    if (!finite(controlX, controlY) || !finite(anchorX, anchorY)) return;
    cairo_t* cr = canvas_.context();
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, penX_, penY_);
    // The quadratic as a cubic: each inner point two thirds of the way to the control point.
    constexpr double k = 2.0 / 3.0;
    // On one axis, pen 0, control 30 and anchor 60 put the inner points at 20 and 40.
    cairo_curve_to(cr, penX_ + k * (controlX - penX_), penY_ + k * (controlY - penY_),
                   anchorX + k * (controlX - anchorX), anchorY + k * (controlY - anchorY), anchorX, anchorY);
    penX_ = anchorX;
    penY_ = anchorY;
    pending_ = true;
}

void VectorPainter::drawCircle(double x, double y, double radius)
{
    if (!finite(x, y) || !(radius >= 0)) return;
    // Paints the waiting path first, so the circle is not combined with it under the even-odd
    // rule. The pen stays where it was, and a later lineTo continues from there.
    flush();
    cairo_t* cr = canvas_.context();
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    pending_ = true;
    flush();
}

void VectorPainter::drawRect(double x, double y, double width, double height)
{
    if (!finite(x, y) || !finite(width, height)) return;
    flush();
    cairo_rectangle(canvas_.context(), x, y, width, height);
    pending_ = true;
    flush();
}

void VectorPainter::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                                  double ellipseHeight)
{
    if (!finite(x, y) || !finite(width, height) || !std::isfinite(ellipseWidth)) return;
    // Catches NaN as well as the negative default.
    if (!(ellipseHeight >= 0)) ellipseHeight = ellipseWidth;
    // A radius is half the ellipse, but at most half the side: an ellipse width of 50 on a
    // rectangle 20 wide gives 10, not 25.
    const double rx = std::clamp(ellipseWidth / 2, 0.0, std::abs(width) / 2);
    const double ry = std::clamp(ellipseHeight / 2, 0.0, std::abs(height) / 2);
    // Besides being a plain rectangle, a zero radius would make the scale below impossible to
    // invert, which puts the Cairo context into an error state.
    if (rx <= 0 || ry <= 0) {
        drawRect(x, y, width, height);
        return;
    }
    // The corner centres assume positive sizes, so x = 50 with width -20 becomes x = 30 with width
    // 20.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    flush();
    cairo_t* cr = canvas_.context();
    const double pi = std::numbers::pi;
    // Each corner is a unit arc scaled into a quarter ellipse.
    const auto corner = [&](double cx, double cy, double from) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, from + pi / 2);
        // Restoring the matrix keeps the arc in the path but stops the later stroke from being
        // stretched by rx and ry.
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    // Clockwise from the top right; cairo_arc joins each arc to the previous one with a straight
    // line, which forms the sides.
    corner(x + width - rx, y + ry, -pi / 2);
    corner(x + width - rx, y + height - ry, 0);
    corner(x + rx, y + height - ry, pi / 2);
    corner(x + rx, y + ry, pi);
    cairo_close_path(cr);
    pending_ = true;
    flush();
}

void VectorPainter::clear()
{
    cairo_t* cr = canvas_.context();
    // Throws the waiting path away undrawn, so it cannot appear after the clearing.
    cairo_new_path(cr);
    pending_ = false;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

void VectorPainter::flush()
{
    cairo_t* cr = canvas_.context();
    if (!pending_) {
        cairo_new_path(cr);
        return;
    }
    pending_ = false;
    if (fill_) {
        // Cairo closes every open piece of the path for a fill, as endFill does.
        CairoCanvas::setSource(cr, *fill_);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        // Keeps the path for the stroke, which comes second so the line lies on top of the fill.
        cairo_fill_preserve(cr);
    }
    if (line_) {
        CairoCanvas::setSource(cr, *line_);
        cairo_set_line_width(cr, thickness_);
        // Cairo rejects negative or all-zero dashes with a lasting error on the context, so those
        // fall back to a solid line.
        const bool dashed = std::isfinite(dash_) && std::isfinite(gap_) && dash_ >= 0 && gap_ >= 0 && dash_ + gap_ > 0;
        if (dashed) {
            const double pattern[] = {dash_, gap_};
            cairo_set_dash(cr, pattern, 2, 0);
        } else {
            // The dash pattern stays set on the context, so a solid line has to remove the earlier
            // one.
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void VectorPainter::finish()
{
    // Brings the unfinished path onto the canvas before copying; the styles and pen survive, so
    // drawing can go on.
    flush();
    canvas_.writeBack(picture_);
}

}  // namespace torvane::raster
