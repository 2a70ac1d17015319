#pragma once

#include <memory>

#include "platform/scene3d/CubeTexture.hpp"
#include "platform/scene3d/Node.hpp"

namespace torvane::scene3d {

// A cube texture drawn around the whole scene, infinitely far: it turns with the camera but
// never comes nearer, and everything else is drawn in front of it. Its place in the tree only
// decides whether it shows (it must be visible, with visible parents).
class SkyBox : public Node {
public:
    explicit SkyBox(std::shared_ptr<CubeTexture> cube = nullptr) : cube_(std::move(cube)) {}

    const std::shared_ptr<CubeTexture>& cubeTexture() const { return cube_; }
    void setCubeTexture(std::shared_ptr<CubeTexture> cube) { cube_ = std::move(cube); }

    std::shared_ptr<Node> clone() const override;
    void dispose() override;

private:
    std::shared_ptr<CubeTexture> cube_;
};

}  // namespace torvane::scene3d
