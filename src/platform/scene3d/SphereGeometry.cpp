/*
 * Turns a radius and two segment counts into a sphere mesh, ring by ring from the +Y pole down to
 * the -Y pole. Construction and later changes both go through setDimension, so setLength and
 * setSegments see every new value. The build step only reads the stored fields, and clone passes
 * them to a new sphere.
 */
#include "platform/scene3d/SphereGeometry.hpp"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/scene3d/MeshBuilder.hpp"

namespace torvane::scene3d {

SphereGeometry::SphereGeometry(float radius, int segmentsW, int segmentsH)
{
    setDimension(Dimension::Radius, radius);
    setDimension(Dimension::SegmentsW, static_cast<float>(segmentsW));
    setDimension(Dimension::SegmentsH, static_cast<float>(segmentsH));
}

std::optional<float> SphereGeometry::dimension(Dimension d) const
{
    switch (d) {
    case Dimension::Radius: return radius_;
    case Dimension::SegmentsW: return static_cast<float>(segmentsW_);
    case Dimension::SegmentsH: return static_cast<float>(segmentsH_);
    default: return std::nullopt;
    }
}

bool SphereGeometry::setDimension(Dimension d, float value)
{
    switch (d) {
    case Dimension::Radius: return setLength(radius_, value);
    case Dimension::SegmentsW: return setSegments(segmentsW_, value, 2);
    case Dimension::SegmentsH: return setSegments(segmentsH_, value, 2);
    default: return false;
    }
}

std::shared_ptr<Geometry> SphereGeometry::clone() const
{
    return std::make_shared<SphereGeometry>(radius_, segmentsW_, segmentsH_);
}

void SphereGeometry::build(SubGeometry& sub) const
{
    MeshBuilder b;
    // A ring has one vertex more than segments: the last lies where the first does but has u = 1
    // instead of 0, so the picture does not run backwards across the seam. 16 segments make rows
    // of 17.
    const auto row = static_cast<std::uint32_t>(segmentsW_ + 1);
    for (int j = 0; j <= segmentsH_; ++j) {
        const float theta = glm::pi<float>() * static_cast<float>(j) / static_cast<float>(segmentsH_);
        // Exact poles, so both ends meet in one point.
        const float ringY = j == 0 ? 1.0f : j == segmentsH_ ? -1.0f : std::cos(theta);
        const float ring = (j == 0 || j == segmentsH_) ? 0.0f : std::sin(theta);
        for (int i = 0; i <= segmentsW_; ++i) {
            const float phi = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segmentsW_);
            const glm::vec3 n(ring * std::cos(phi), ringY, ring * std::sin(phi));
            b.vertex(n * radius_, n,
                     {static_cast<float>(i) / static_cast<float>(segmentsW_),
                      static_cast<float>(j) / static_cast<float>(segmentsH_)});
        }
    }
    for (int j = 0; j < segmentsH_; ++j) {
        for (int i = 0; i < segmentsW_; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            // The rows at the poles close in fans: one triangle per cell.
            if (j != 0) b.triangle(a, a + 1, a + row);
            // Corners are ordered so that cross(b - a, c - a) points outwards, as SubGeometry
            // expects. At 16 by 12 segments the ten inner bands have two triangles per cell and
            // the pole bands one: 16 * (10 * 2 + 2) = 352.
            if (j != segmentsH_ - 1) b.triangle(a + 1, a + row + 1, a + row);
        }
    }
    b.writeTo(sub);
}

}  // namespace torvane::scene3d
