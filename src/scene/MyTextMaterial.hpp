#pragma once

#include <memory>

#include "platform/scene3d/TextureMaterial.hpp"

namespace torvane {

// The material of a 3D label's drawn text. Its own type is the mark: a label releases its
// previous material only when it is one of these, never a shared material of the registry.
class MyTextMaterial : public scene3d::TextureMaterial {
public:
    explicit MyTextMaterial(std::shared_ptr<scene3d::Texture> texture = nullptr, bool smooth = true,
                            bool repeat = false, bool mipmap = true);
};

}  // namespace torvane
