#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torvane {

// Vector shapes drawn onto a graphics context with moveTo, lineTo and curveTo (quadratic):
// raster::VectorPainter, or anything with those three. Angles are degrees counted
// counter-clockwise on the screen, whose y axis points down. Each routine starts with a move;
// line style and fill are the caller's.
class DrawingShapes {
public:
    static constexpr std::string_view HORIZONTAL_LINE = "DrawingShapes.horizontal";
    static constexpr std::string_view VERTICAL_LINE = "DrawingShapes.vertical";

    DrawingShapes() = delete;

    // A dash that would pass the end is cut there; the pen ends at (x2, y2). A dash plus gap
    // that is not positive, or a negative part, draws the line solid.
    template <class G>
    static void drawDash(G& g, double x1, double y1, double x2, double y2, double dashLength = 5, double gapLength = 5)
    {
        g.moveTo(x1, y1);
        const double length = std::hypot(x2 - x1, y2 - y1);
        const double pattern = dashLength + gapLength;
        if (!(pattern > 0) || dashLength < 0 || gapLength < 0 || !std::isfinite(pattern) || length == 0) {
            g.lineTo(x2, y2);
            return;
        }
        const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
        bool atEnd = false;
        for (double at = 0; at < length; at += pattern) {
            const double end = std::min(at + dashLength, length);
            g.moveTo(x1 + ux * at, y1 + uy * at);
            g.lineTo(x1 + ux * end, y1 + uy * end);
            atEnd = end >= length;
        }
        if (!atEnd) {
            g.moveTo(x2, y2);
        }
    }

    // An elliptic arc of `arc` degrees (at most a full turn) beginning at (x, y), which is the
    // arc's start point, not its centre.
    template <class G>
    static void drawArc(G& g, double x, double y, double radius, double arc, double startAngle = 0, double yRadius = 0)
    {
        if (yRadius == 0) {
            yRadius = radius;
        }
        const double start = rad(startAngle);
        const double cx = x - radius * std::cos(start);
        const double cy = y + yRadius * std::sin(start);
        g.moveTo(x, y);
        segments(g, cx, cy, radius, yRadius, arc, startAngle);
    }

    // A pie slice round (x, y): out to the start point, along the arc and back.
    template <class G>
    static void drawWedge(G& g, double x, double y, double radius, double arc, double startAngle = 0,
                          double yRadius = 0)
    {
        if (yRadius == 0) {
            yRadius = radius;
        }
        g.moveTo(x, y);
        const double start = rad(startAngle);
        g.lineTo(x + radius * std::cos(start), y - yRadius * std::sin(start));
        segments(g, x, y, radius, yRadius, arc, startAngle);
        g.lineTo(x, y);
    }

    template <class G>
    static void drawStar(G& g, double x, double y, int points, double innerRadius, double outerRadius, double angle = 0)
    {
        if (points < 3) {
            throw std::invalid_argument("DrawingShapes.drawStar() - parameter 'points' needs to be atleast 3");
        }
        const double step = 2 * std::numbers::pi / points, half = step / 2, start = rad(angle);
        g.moveTo(x + std::cos(start) * outerRadius, y - std::sin(start) * outerRadius);
        for (int n = 1; n <= points; ++n) {
            const double a = start + step * n;
            g.lineTo(x + std::cos(a - half) * innerRadius, y - std::sin(a - half) * innerRadius);
            g.lineTo(x + std::cos(a) * outerRadius, y - std::sin(a) * outerRadius);
        }
    }

    template <class G>
    static void drawPolygon(G& g, double x, double y, int sides, double radius, double angle = 0)
    {
        if (sides < 3) {
            throw std::invalid_argument("DrawingShapes.drawPolygon() - parameter 'sides' needs to be atleast 3");
        }
        polygon(g, x, y, sides, radius, rad(angle));
    }

    // Per side two quadratic curves through the inner radius.
    template <class G>
    static void drawBurst(G& g, double x, double y, int sides, double innerRadius, double outerRadius, double angle = 0)
    {
        if (sides < 3) {
            throw std::invalid_argument("DrawingShapes.drawBurst() - parameter 'sides' needs to be atleast 3");
        }
        const double step = 2 * std::numbers::pi / sides, half = step / 2, quarter = step / 4, start = rad(angle);
        const double control = innerRadius / std::cos(quarter);
        g.moveTo(x + std::cos(start) * outerRadius, y - std::sin(start) * outerRadius);
        for (int n = 1; n <= sides; ++n) {
            const double a = start + step * n;
            g.curveTo(x + std::cos(a - quarter * 3) * control, y - std::sin(a - quarter * 3) * control,
                      x + std::cos(a - half) * innerRadius, y - std::sin(a - half) * innerRadius);
            g.curveTo(x + std::cos(a - quarter) * control, y - std::sin(a - quarter) * control,
                      x + std::cos(a) * outerRadius, y - std::sin(a) * outerRadius);
        }
    }

    template <class G>
    static void drawGear(G& g, double x, double y, int sides, double toothRadius = 80, double baseRadius = 4,
                         double angle = 0, int holeSides = 2, double holeRadius = 0)
    {
        if (sides < 3) {
            throw std::invalid_argument("DrawingShapes.drawGear() - parameter 'sides' needs to be atleast 3");
        }
        const double step = 2 * std::numbers::pi / sides, quarter = step / 4, start = rad(angle);
        const auto at = [&](double a, double r) { return std::pair{x + std::cos(a) * r, y - std::sin(a) * r}; };
        const auto line = [&](double a, double r) {
            const auto [px, py] = at(a, r);
            g.lineTo(px, py);
        };
        const auto [sx, sy] = at(start, baseRadius);
        g.moveTo(sx, sy);
        for (int n = 1; n <= sides; ++n) {
            const double a = start + step * n;
            line(a - quarter * 3, toothRadius);
            line(a - quarter * 2, toothRadius);
            line(a - quarter, baseRadius);
            line(a, baseRadius);
        }
        if (holeSides > 2) {
            polygon(g, x, y, holeSides, holeRadius, start);
        }
    }

    // To (end, y) when horizontal, to (x, end) when vertical; any other direction only moves.
    template <class G>
    static void drawLine(G& g, double x, double y, double end, std::string_view direction = HORIZONTAL_LINE)
    {
        g.moveTo(x, y);
        if (direction == HORIZONTAL_LINE) {
            g.lineTo(end, y);
        } else if (direction == VERTICAL_LINE) {
            g.lineTo(x, end);
        }
    }

private:
    static double rad(double degrees) { return degrees * std::numbers::pi / 180.0; }

    template <class G>
    static void polygon(G& g, double x, double y, int sides, double radius, double start)
    {
        const double step = 2 * std::numbers::pi / sides;
        g.moveTo(x + std::cos(start) * radius, y - std::sin(start) * radius);
        for (int n = 1; n <= sides; ++n) {
            const double a = start + step * n;
            g.lineTo(x + std::cos(a) * radius, y - std::sin(a) * radius);
        }
    }

    // The arc round a centre in curves of at most 45 degrees each.
    template <class G>
    static void segments(G& g, double cx, double cy, double radius, double yRadius, double arc, double startAngle)
    {
        if (!std::isfinite(arc)) {
            return;
        }
        arc = std::clamp(arc, -360.0, 360.0);
        const int n = static_cast<int>(std::ceil(std::abs(arc) / 45));
        if (n == 0) {
            return;
        }
        const double theta = rad(arc / n);
        const double grow = 1 / std::cos(theta / 2);
        double a = rad(startAngle);
        for (int i = 0; i < n; ++i) {
            a += theta;
            const double m = a - theta / 2;
            g.curveTo(cx + std::cos(m) * radius * grow, cy - std::sin(m) * yRadius * grow, cx + std::cos(a) * radius,
                      cy - std::sin(a) * yRadius);
        }
    }
};

}  // namespace torvane
