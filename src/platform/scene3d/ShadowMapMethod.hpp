#pragma once

#include <memory>

#include "platform/scene3d/Light.hpp"
#include "platform/scene3d/MaterialMethod.hpp"

namespace torvane::scene3d {

// How a shadow edge is sampled: one tap (hard), a scattered disc of taps (soft), or a bilinear
// filter over two by two or three by three texels (filtered, triple filtered).
enum class ShadowFilter { Hard, Soft, Filtered, TripleFiltered };

// Darkens what the light's shadow map says lies behind a caster, as seen from that light. The
// map itself is the renderer's, one per light, drawn from every visible mesh that casts shadows.
// The method holds its light weakly: a light that is gone casts nothing.
class ShadowMapMethod : public MaterialMethod {
public:
    ShadowMapMethod(const std::shared_ptr<Light>& light, ShadowFilter filter);

    std::string_view kind() const override { return "shadow"; }

    std::shared_ptr<Light> light() const { return light_.lock(); }
    ShadowFilter filter() const { return filter_; }
    // Light left in shadow, 0 (black) to 1 (no shadow).
    float alpha() const { return alpha_; }
    void setAlpha(float a);
    // Depth bias, in map depth units (0..1), against shadow acne.
    float epsilon() const { return epsilon_; }
    void setEpsilon(float e);
    // 0: the map covers every caster. Above 0: a coverage ratio of the camera's depth; the map
    // covers only the casters within that share of the far distance from the camera, with
    // sharper texels, and the shadow fades out there.
    virtual float nearDistance() const { return 0; }

private:
    std::weak_ptr<Light> light_;
    ShadowFilter filter_;
    float alpha_ = 0.0f;
    float epsilon_ = 0.002f;
};

}  // namespace torvane::scene3d
