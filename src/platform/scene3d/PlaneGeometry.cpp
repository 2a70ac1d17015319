#include "platform/scene3d/PlaneGeometry.hpp"

#include "platform/scene3d/MeshBuilder.hpp"

namespace torvane::scene3d {

PlaneGeometry::PlaneGeometry(float width, float height, int segmentsW, int segmentsH)
{
    setDimension(Dimension::Width, width);
    setDimension(Dimension::Height, height);
    setDimension(Dimension::SegmentsW, static_cast<float>(segmentsW));
    setDimension(Dimension::SegmentsH, static_cast<float>(segmentsH));
}

std::optional<float> PlaneGeometry::dimension(Dimension d) const
{
    switch (d) {
    case Dimension::Width: return width_;
    case Dimension::Height: return height_;
    case Dimension::SegmentsW: return static_cast<float>(segmentsW_);
    case Dimension::SegmentsH: return static_cast<float>(segmentsH_);
    default: return std::nullopt;
    }
}

bool PlaneGeometry::setDimension(Dimension d, float value)
{
    switch (d) {
    case Dimension::Width: return setLength(width_, value);
    case Dimension::Height: return setLength(height_, value);
    case Dimension::SegmentsW: return setSegments(segmentsW_, value, 1);
    case Dimension::SegmentsH: return setSegments(segmentsH_, value, 1);
    default: return false;
    }
}

std::shared_ptr<Geometry> PlaneGeometry::clone() const
{
    return std::make_shared<PlaneGeometry>(width_, height_, segmentsW_, segmentsH_);
}

void PlaneGeometry::build(SubGeometry& sub) const
{
    MeshBuilder b;
    b.grid({-width_ / 2, 0, -height_ / 2}, {width_, 0, 0}, {0, 0, height_}, {0, 1, 0}, segmentsW_, segmentsH_);
    b.writeTo(sub);
}

}  // namespace torvane::scene3d
