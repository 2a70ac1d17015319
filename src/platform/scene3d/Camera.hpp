#pragma once

#include <memory>

#include "platform/scene3d/Node.hpp"
#include "platform/scene3d/PerspectiveLens.hpp"

namespace torvane::scene3d {

// A node that looks along its forward vector through a lens.
class Camera : public Node {
public:
    explicit Camera(std::shared_ptr<PerspectiveLens> lens = nullptr);

    const std::shared_ptr<PerspectiveLens>& lens() const { return lens_; }
    // A null lens is refused: a camera always has one.
    void setLens(std::shared_ptr<PerspectiveLens> lens);

    // The camera's place and turn in the scene, without scale: a scale (even 0) on the camera or
    // its parents must not distort or break the view.
    glm::mat4 scenePose() const;
    glm::mat4 viewMatrix() const;
    glm::mat4 viewProjection() const { return lens_->projection() * viewMatrix(); }
    std::shared_ptr<Node> clone() const override;

private:
    std::shared_ptr<PerspectiveLens> lens_;
};

}  // namespace torvane::scene3d
