/*
 * Makes a flat one-cell quad from a width and a height, and separately works out the matrix that
 * turns a node towards the camera. The quad itself never changes with the view; the turning is all
 * in the matrix.
 */
#include "platform/scene3d/SpriteGeometry.hpp"

#include <glm/geometric.hpp>

#include "platform/scene3d/MeshBuilder.hpp"

namespace torvane::scene3d {

SpriteGeometry::SpriteGeometry(float width, float height)
{
    setDimension(Dimension::Width, width);
    setDimension(Dimension::Height, height);
}

std::optional<float> SpriteGeometry::dimension(Dimension d) const
{
    switch (d) {
    case Dimension::Width: return width_;
    case Dimension::Height: return height_;
    default: return std::nullopt;
    }
}

bool SpriteGeometry::setDimension(Dimension d, float value)
{
    switch (d) {
    case Dimension::Width: return setLength(width_, value);
    case Dimension::Height: return setLength(height_, value);
    default: return false;
    }
}

std::shared_ptr<Geometry> SpriteGeometry::clone() const { return std::make_shared<SpriteGeometry>(width_, height_); }

void SpriteGeometry::build(SubGeometry& sub) const
{
    MeshBuilder b;
    b.grid({-width_ / 2, -height_ / 2, 0}, {width_, 0, 0}, {0, height_, 0}, {0, 0, -1}, 1, 1);
    b.writeTo(sub);
}

glm::mat4 faceCamera(const glm::mat4& model, const glm::mat4& cameraPose)
{
    glm::mat4 out(1.0f);
    for (int i = 0; i < 3; ++i) {
        // A column's length is the node's scale on that axis. Being a length it has no sign, so a
        // mirrored node comes out unmirrored.
        const float scale = glm::length(glm::vec3(model[i]));
        const glm::vec3 axis = glm::vec3(cameraPose[i]);
        const float length = glm::length(axis);
        // A camera axis of length zero gives a zero column instead of a division by zero.
        out[i] = glm::vec4(length > 0.0f ? axis / length * scale : glm::vec3(0.0f), 0.0f);
    }
    out[3] = model[3];
    return out;
}

}  // namespace torvane::scene3d
