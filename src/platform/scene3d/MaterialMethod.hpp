#pragma once

#include <string_view>

namespace torvane::scene3d {

// An effect a material can carry on top of its shading (shadow map, fog, reflection, light map).
// Materials keep them in order; the renderer learns each kind as it is added.
class MaterialMethod {
public:
    virtual ~MaterialMethod() = default;
    virtual std::string_view kind() const = 0;
};

}  // namespace torvane::scene3d
