#pragma once

#include <memory>

#include "platform/scene3d/CubeTexture.hpp"
#include "platform/scene3d/MaterialMethod.hpp"

namespace torvane::scene3d {

// A mirror-like reflection of a cube texture: the surface colour is mixed toward what the cube
// shows in the direction the view reflects off the surface.
class EnvMapMethod : public MaterialMethod {
public:
    explicit EnvMapMethod(std::shared_ptr<CubeTexture> cube, float alpha = 1.0f);

    std::string_view kind() const override { return "envMap"; }
    const std::shared_ptr<CubeTexture>& cubeTexture() const { return cube_; }
    void setCubeTexture(std::shared_ptr<CubeTexture> cube) { cube_ = std::move(cube); }
    // How much of the reflection shows, 0..1.
    float alpha() const { return alpha_; }
    void setAlpha(float a);

private:
    std::shared_ptr<CubeTexture> cube_;
    float alpha_;
};

}  // namespace torvane::scene3d
