/*
 * Range-checks a material's numeric settings and keeps its ordered list of effect methods. A NaN
 * or infinite number leaves the earlier value standing, while a finite one is pulled into range.
 */
#include "platform/scene3d/Material.hpp"

#include <algorithm>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

void Material::setAlpha(float v)
{
    if (isFinite(v)) alpha_ = std::clamp(v, 0.0f, 1.0f);
}
void Material::setAlphaThreshold(float v)
{
    if (isFinite(v)) alphaThreshold_ = std::clamp(v, 0.0f, 1.0f);
}
void Material::setAmbient(float v)
{
    // The finite test has to come first, because std::max(NaN, 0.0f) returns NaN.
    if (isFinite(v)) ambient_ = std::max(v, 0.0f);
}
void Material::setSpecular(float v)
{
    if (isFinite(v)) specular_ = std::max(v, 0.0f);
}
// A gloss below 1 would make the highlight cover the whole half-space.
void Material::setGloss(float v)
{
    if (isFinite(v)) gloss_ = std::max(v, 1.0f);
}

void Material::addMethod(std::shared_ptr<MaterialMethod> method)
{
    // Compared by pointer, so adding a method again keeps its first place in the order.
    if (method && std::find(methods_.begin(), methods_.end(), method) == methods_.end())
        methods_.push_back(std::move(method));
}

void Material::removeMethod(const MaterialMethod& method)
{
    std::erase_if(methods_, [&](const auto& m) { return m.get() == &method; });
}

bool Material::hasMethod(const MaterialMethod& method) const
{
    return std::any_of(methods_.begin(), methods_.end(), [&](const auto& m) { return m.get() == &method; });
}

}  // namespace torvane::scene3d
