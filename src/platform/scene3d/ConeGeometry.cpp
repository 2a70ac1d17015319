/*
 * Treats a cone as a cylinder with top radius 0 and maps Radius onto the bottom radius, leaving
 * all other dimensions to the base class.
 */
#include "platform/scene3d/ConeGeometry.hpp"

namespace torvane::scene3d {

ConeGeometry::ConeGeometry(float radius, float height, int segmentsW, int segmentsH)
    : CylinderGeometry(0, radius, height, segmentsW, segmentsH)
{}

std::optional<float> ConeGeometry::dimension(Dimension d) const
{
    if (d == Dimension::Radius) return bottomRadius();
    return CylinderGeometry::dimension(d);
}

bool ConeGeometry::setDimension(Dimension d, float value)
{
    if (d == Dimension::Radius) d = Dimension::BottomRadius;
    return CylinderGeometry::setDimension(d, value);
}

std::shared_ptr<Geometry> ConeGeometry::clone() const
{
    auto copy = std::make_shared<ConeGeometry>(radius(), height(), segmentsW(), segmentsH());
    // The constructor sets the top radius to 0, but setDimension can change it afterwards, so it
    // is carried over separately.
    copy->setDimension(Dimension::TopRadius, topRadius());
    return copy;
}

}  // namespace torvane::scene3d
