#pragma once

#include <memory>

#include "platform/scene3d/Texture.hpp"
#include "platform/scene3d/TextureMaterial.hpp"

namespace torvane::scene3d {

// What a mesh shows when it has no material of its own: a grey and white checker, so a missing
// material is plain to see but not alarming.
class DefaultMaterial {
public:
    static std::shared_ptr<Texture> texture();
    static std::shared_ptr<TextureMaterial> material();
};

}  // namespace torvane::scene3d
