/*
 * Holds the settings of a shadow; the setters clamp a finite value to 0..1 and ignore NaN or
 * infinity, leaving the old value.
 */
#include "platform/scene3d/ShadowMapMethod.hpp"

#include <algorithm>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

ShadowMapMethod::ShadowMapMethod(const std::shared_ptr<Light>& light, ShadowFilter filter)
    : light_(light), filter_(filter)
{}

void ShadowMapMethod::setAlpha(float a)
{
    if (isFinite(a)) alpha_ = std::clamp(a, 0.0f, 1.0f);
}
void ShadowMapMethod::setEpsilon(float e)
{
    if (isFinite(e)) epsilon_ = std::clamp(e, 0.0f, 1.0f);
}

}  // namespace torvane::scene3d
