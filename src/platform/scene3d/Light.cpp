/*
 * Checks light strengths and copies light state for the clone methods of derived lights.
 */
#include "platform/scene3d/Light.hpp"

#include <algorithm>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

void Light::setAmbient(float v)
{
    // Negative strengths become 0; a non-finite one leaves the old value.
    if (isFinite(v)) ambient_ = std::max(v, 0.0f);
}
void Light::setDiffuse(float v)
{
    if (isFinite(v)) diffuse_ = std::max(v, 0.0f);
}
void Light::setSpecular(float v)
{
    if (isFinite(v)) specular_ = std::max(v, 0.0f);
}

// Children are not copied here. A new field must be added to this list, or clones will keep its
// default.
void Light::copyLightStateTo(Light& target) const
{
    copyNodeStateTo(target);
    target.color_ = color_;
    target.ambientColor_ = ambientColor_;
    target.ambient_ = ambient_;
    target.diffuse_ = diffuse_;
    target.specular_ = specular_;
}

}  // namespace torvane::scene3d
