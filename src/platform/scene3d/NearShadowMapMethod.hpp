#pragma once

#include <memory>

#include "platform/scene3d/ShadowMapMethod.hpp"

namespace torvane::scene3d {

// A shadow method restricted to the casters near the camera: the base method's light and
// filter, with a map spent only on what lies within `coverage` of the camera's depth (0.5: the
// nearer half of the way to the far plane).
class NearShadowMapMethod : public ShadowMapMethod {
public:
    // A coverage that is not finite and above 0 becomes 1, the whole depth.
    NearShadowMapMethod(std::shared_ptr<ShadowMapMethod> base, float coverage);

    std::string_view kind() const override { return "nearShadow"; }
    const std::shared_ptr<ShadowMapMethod>& base() const { return base_; }
    float nearDistance() const override { return distance_; }
    void setNearDistance(float d);

private:
    std::shared_ptr<ShadowMapMethod> base_;
    float distance_;
};

}  // namespace torvane::scene3d
