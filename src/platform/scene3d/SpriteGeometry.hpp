#pragma once

#include "platform/scene3d/PrimitiveGeometry.hpp"

namespace torvane::scene3d {

// The quad of a camera-facing sprite: width along X, height along Y, centred on the origin and
// facing -Z, the way a default camera looks at it; the picture stands upright.
class SpriteGeometry : public PrimitiveGeometry {
public:
    explicit SpriteGeometry(float width = 100, float height = 100);

    float width() const { return width_; }
    float height() const { return height_; }

    std::optional<float> dimension(Dimension d) const override;
    bool setDimension(Dimension d, float value) override;
    std::shared_ptr<Geometry> clone() const override;

protected:
    void build(SubGeometry& sub) const override;

private:
    float width_ = 100, height_ = 100;
};

// The model matrix of a node that faces the camera: the node's place and scale from `model`,
// turned as the camera is turned, so its -Z side looks back at the camera.
glm::mat4 faceCamera(const glm::mat4& model, const glm::mat4& cameraPose);

}  // namespace torvane::scene3d
