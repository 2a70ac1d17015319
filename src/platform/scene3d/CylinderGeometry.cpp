/*
 * Builds a tapered tube and up to two end caps from two radii and a height. The side is a grid of
 * rings from bottom to top, and its triangles find their corners by index arithmetic on that grid.
 * The caps follow with vertices of their own, because their normals point straight up or down
 * while the side's point outward.
 */
#include "platform/scene3d/CylinderGeometry.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/scene3d/MeshBuilder.hpp"

namespace torvane::scene3d {

CylinderGeometry::CylinderGeometry(float topRadius, float bottomRadius, float height, int segmentsW, int segmentsH)
{
    setDimension(Dimension::TopRadius, topRadius);
    setDimension(Dimension::BottomRadius, bottomRadius);
    setDimension(Dimension::Height, height);
    setDimension(Dimension::SegmentsW, static_cast<float>(segmentsW));
    setDimension(Dimension::SegmentsH, static_cast<float>(segmentsH));
}

std::optional<float> CylinderGeometry::dimension(Dimension d) const
{
    switch (d) {
    case Dimension::TopRadius: return topRadius_;
    case Dimension::BottomRadius: return bottomRadius_;
    case Dimension::Height: return height_;
    case Dimension::SegmentsW: return static_cast<float>(segmentsW_);
    case Dimension::SegmentsH: return static_cast<float>(segmentsH_);
    default: return std::nullopt;
    }
}

// Radius is not accepted here, since a cylinder has two; a caller must name the top or the bottom
// one.
bool CylinderGeometry::setDimension(Dimension d, float value)
{
    switch (d) {
    case Dimension::TopRadius: return setLength(topRadius_, value);
    case Dimension::BottomRadius: return setLength(bottomRadius_, value);
    case Dimension::Height: return setLength(height_, value);
    case Dimension::SegmentsW: return setSegments(segmentsW_, value, 2);
    case Dimension::SegmentsH: return setSegments(segmentsH_, value, 1);
    default: return false;
    }
}

std::shared_ptr<Geometry> CylinderGeometry::clone() const
{
    return std::make_shared<CylinderGeometry>(topRadius_, bottomRadius_, height_, segmentsW_, segmentsH_);
}

void CylinderGeometry::build(SubGeometry& sub) const
{
    MeshBuilder b;
    const float half = height_ / 2;
    // Each ring has one vertex more than it has segments. The last repeats the position of the
    // first but carries u = 1 instead of 0, so the texture does not run backwards across the seam.
    const auto row = static_cast<std::uint32_t>(segmentsW_ + 1);
    const auto angle = [&](int i) {
        return glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segmentsW_);
    };
    // The side leans in by the radius difference over the height; its normals lean up as much.
    const float slope = height_ > 0 ? (bottomRadius_ - topRadius_) / height_ : 0.0f;
    // Rings go from the bottom (f = 0) to the top (f = 1), while the texture's v runs the other
    // way and is 0 at the top.
    for (int j = 0; j <= segmentsH_; ++j) {
        const float f = static_cast<float>(j) / static_cast<float>(segmentsH_);
        const float r = bottomRadius_ + (topRadius_ - bottomRadius_) * f;
        for (int i = 0; i <= segmentsW_; ++i) {
            const float c = std::cos(angle(i)), s = std::sin(angle(i));
            // With bottom radius 50, top radius 0 and height 100 the slope is 0.5, and (c, 0.5, s)
            // is perpendicular to the side. A height of 0 gives slope 0 and so avoids a division
            // by zero.
            b.vertex({r * c, -half + height_ * f, r * s}, glm::normalize(glm::vec3(c, slope, s)),
                     {static_cast<float>(i) / static_cast<float>(segmentsW_), 1.0f - f});
        }
    }
    for (int j = 0; j < segmentsH_; ++j) {
        // At an end of radius 0 the whole ring falls on one point, so the triangle with two
        // corners on it would have no area and is left out.
        const bool bottomPoint = j == 0 && bottomRadius_ == 0;
        const bool topPoint = j == segmentsH_ - 1 && topRadius_ == 0;
        for (int i = 0; i < segmentsW_; ++i) {
            // a is the lower corner and a + row the one above it. With 16 segments around, row is
            // 17, and the first cell gives (0, 1, 18) and (0, 18, 17).
            const std::uint32_t a = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            if (!bottomPoint) b.triangle(a, a + 1, a + row + 1);
            if (!topPoint) b.triangle(a, a + row + 1, a + row);
        }
    }
    const auto cap = [&](float r, float y, float ny) {
        if (r <= 0) return;
        const std::uint32_t centre = b.vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
        for (int i = 0; i <= segmentsW_; ++i) {
            const float c = std::cos(angle(i)), s = std::sin(angle(i));
            // The rim maps to a circle of radius 0.5 around the middle of the texture.
            b.vertex({r * c, y, r * s}, {0, ny, 0}, {0.5f + 0.5f * c, 0.5f - 0.5f * s});
        }
        // The rim also repeats its first point at the end, so centre + 2 + i stays inside it and
        // needs no wrap-around.
        for (int i = 0; i < segmentsW_; ++i)
            b.triangle(centre, centre + 1 + static_cast<std::uint32_t>(i), centre + 2 + static_cast<std::uint32_t>(i));
    };
    cap(topRadius_, half, 1);
    cap(bottomRadius_, -half, -1);
    b.writeTo(sub);
}

}  // namespace torvane::scene3d
