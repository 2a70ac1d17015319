#pragma once

#include "platform/scene3d/Material.hpp"

namespace torvane::scene3d {

// A picture, tinted by nothing; its own transparency blends when alphaBlending is on.
class TextureMaterial : public Material {
public:
    explicit TextureMaterial(std::shared_ptr<Texture> texture = nullptr, bool smooth = true, bool repeat = false,
                             bool mipmap = true);

    std::shared_ptr<Texture> texture() const override { return texture_; }
    void setTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }

private:
    std::shared_ptr<Texture> texture_;
};

}  // namespace torvane::scene3d
