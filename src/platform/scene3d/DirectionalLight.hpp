#pragma once

#include "platform/scene3d/Light.hpp"

namespace torvane::scene3d {

// Light from infinitely far, travelling along the node's forward vector.
class DirectionalLight : public Light {
public:
    DirectionalLight() = default;
    explicit DirectionalLight(const glm::vec3& direction) { setDirection(direction); }

    // The direction the light travels, in scene space, unit length.
    glm::vec3 sceneDirection() const;
    void setDirection(const glm::vec3& direction);
    std::shared_ptr<Node> clone() const override;
};

}  // namespace torvane::scene3d
