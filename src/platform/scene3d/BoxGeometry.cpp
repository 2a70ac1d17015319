/*
 * Turns three lengths and three segment counts into six flat grids. Constructor, clone and outside
 * callers all pass values through setDimension, so the same checks apply to each of them. Nothing
 * is meshed there: build reads the fields later, when the base class asks for the vertices.
 */
#include "platform/scene3d/BoxGeometry.hpp"

#include "platform/scene3d/MeshBuilder.hpp"

namespace torvane::scene3d {

// The float lengths have no initialiser in the class, so they get 100 first; a value that a setter
// turns down then leaves a defined length.
BoxGeometry::BoxGeometry(float width, float height, float depth, int segmentsW, int segmentsH, int segmentsD)
    : width_(100), height_(100), depth_(100)
{
    setDimension(Dimension::Width, width);
    setDimension(Dimension::Height, height);
    setDimension(Dimension::Depth, depth);
    setDimension(Dimension::SegmentsW, static_cast<float>(segmentsW));
    setDimension(Dimension::SegmentsH, static_cast<float>(segmentsH));
    setDimension(Dimension::SegmentsD, static_cast<float>(segmentsD));
}

std::optional<float> BoxGeometry::dimension(Dimension d) const
{
    switch (d) {
    case Dimension::Width: return width_;
    case Dimension::Height: return height_;
    case Dimension::Depth: return depth_;
    case Dimension::SegmentsW: return static_cast<float>(segmentsW_);
    case Dimension::SegmentsH: return static_cast<float>(segmentsH_);
    case Dimension::SegmentsD: return static_cast<float>(segmentsD_);
    default: return std::nullopt;
    }
}

// A Dimension that a box lacks, such as Radius, returns false and changes nothing.
bool BoxGeometry::setDimension(Dimension d, float value)
{
    switch (d) {
    case Dimension::Width: return setLength(width_, value);
    case Dimension::Height: return setLength(height_, value);
    case Dimension::Depth: return setLength(depth_, value);
    case Dimension::SegmentsW: return setSegments(segmentsW_, value, 1);
    case Dimension::SegmentsH: return setSegments(segmentsH_, value, 1);
    case Dimension::SegmentsD: return setSegments(segmentsD_, value, 1);
    default: return false;
    }
}

std::shared_ptr<Geometry> BoxGeometry::clone() const
{
    return std::make_shared<BoxGeometry>(width_, height_, depth_, segmentsW_, segmentsH_, segmentsD_);
}

void BoxGeometry::build(SubGeometry& sub) const
{
    // The corners use half lengths and the edge vectors full ones: with width 100 the front face
    // starts at x = -50 and X carries it to 50.
    const float w = width_ / 2, h = height_ / 2, d = depth_ / 2;
    const glm::vec3 X(width_, 0, 0), Y(0, height_, 0), Z(0, 0, depth_);
    MeshBuilder b;
    // Each face's u axis runs to the right and v up as seen from outside.
    b.grid({-w, -h, -d}, X, Y, {0, 0, -1}, segmentsW_, segmentsH_);  // front
    // On every face the cross product of v and u points along the given normal. Keep that relation
    // when changing an origin or axis. The segment counts follow the same order as the two axes.
    b.grid({w, -h, d}, -X, Y, {0, 0, 1}, segmentsW_, segmentsH_);    // back
    b.grid({-w, h, -d}, X, Z, {0, 1, 0}, segmentsW_, segmentsD_);    // top
    b.grid({-w, -h, d}, X, -Z, {0, -1, 0}, segmentsW_, segmentsD_);  // bottom
    b.grid({-w, -h, d}, -Z, Y, {-1, 0, 0}, segmentsD_, segmentsH_);  // left
    b.grid({w, -h, -d}, Z, Y, {1, 0, 0}, segmentsD_, segmentsH_);    // right
    b.writeTo(sub);
}

}  // namespace torvane::scene3d
