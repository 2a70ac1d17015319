/*
 * Builds a shadow method from another one's settings, copying alpha and epsilon once at
 * construction.
 */
#include "platform/scene3d/NearShadowMapMethod.hpp"

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

// The base class is initialised before base_, so light and filter are read before the pointer is
// moved.
NearShadowMapMethod::NearShadowMapMethod(std::shared_ptr<ShadowMapMethod> base, float distance)
    : ShadowMapMethod(base ? base->light() : nullptr, base ? base->filter() : ShadowFilter::Hard),
      base_(std::move(base)), distance_(isFinite(distance) && distance > 0 ? distance : 1.0f)
{
    if (base_) {
        setAlpha(base_->alpha());
        setEpsilon(base_->epsilon());
    }
}

void NearShadowMapMethod::setNearDistance(float d)
{
    if (isFinite(d) && d > 0) distance_ = d;
}

}  // namespace torvane::scene3d
