/*
 * Generates a ring mesh from two radii and two segment counts. The constructor sends its arguments
 * through the same setters as later changes, and build() lays a grid of vertices over the ring and
 * joins neighbours into quads.
 */
#include "platform/scene3d/TorusGeometry.hpp"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/scene3d/MeshBuilder.hpp"

namespace torvane::scene3d {

TorusGeometry::TorusGeometry(float radius, float tubeRadius, int segmentsR, int segmentsT)
{
    setDimension(Dimension::Radius, radius);
    setDimension(Dimension::TubeRadius, tubeRadius);
    setSegmentsR(static_cast<float>(segmentsR));
    setSegmentsT(static_cast<float>(segmentsT));
}

std::optional<float> TorusGeometry::dimension(Dimension d) const
{
    switch (d) {
    case Dimension::Radius: return radius_;
    case Dimension::TubeRadius: return tubeRadius_;
    default: return std::nullopt;
    }
}

bool TorusGeometry::setDimension(Dimension d, float value)
{
    switch (d) {
    case Dimension::Radius: return setLength(radius_, value);
    case Dimension::TubeRadius: return setLength(tubeRadius_, value);
    default: return false;
    }
}

std::shared_ptr<Geometry> TorusGeometry::clone() const
{
    return std::make_shared<TorusGeometry>(radius_, tubeRadius_, segmentsR_, segmentsT_);
}

void TorusGeometry::build(SubGeometry& sub) const
{
    MeshBuilder b;
    // The seam vertices are stored twice, once with texture coordinate 0 and once with 1, so a row
    // is one longer than its segment count: 16 tube segments give 17 vertices.
    const auto row = static_cast<std::uint32_t>(segmentsT_ + 1);
    for (int i = 0; i <= segmentsR_; ++i) {
        const float phi = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segmentsR_);
        const float cp = std::cos(phi), sp = std::sin(phi);
        for (int j = 0; j <= segmentsT_; ++j) {
            const float theta = glm::two_pi<float>() * static_cast<float>(j) / static_cast<float>(segmentsT_);
            const float ct = std::cos(theta), st = std::sin(theta);
            // Already of unit length: the squares of the three parts add up to ct * ct + st * st =
            // 1.
            const glm::vec3 n(ct * cp, st, ct * sp);
            b.vertex({(radius_ + tubeRadius_ * ct) * cp, tubeRadius_ * st, (radius_ + tubeRadius_ * ct) * sp}, n,
                     {static_cast<float>(i) / static_cast<float>(segmentsR_),
                      static_cast<float>(j) / static_cast<float>(segmentsT_)});
        }
    }
    for (int i = 0; i < segmentsR_; ++i) {
        for (int j = 0; j < segmentsT_; ++j) {
            const std::uint32_t a = static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
            // With row = 17, i = 1 and j = 2, a is 19 and the quad is 19, 20, 37, 36.
            b.quad(a, a + 1, a + row + 1, a + row);
        }
    }
    b.writeTo(sub);
}

}  // namespace torvane::scene3d
