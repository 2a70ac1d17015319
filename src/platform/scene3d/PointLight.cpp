#include "platform/scene3d/PointLight.hpp"

#include <algorithm>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

// The fade needs fallOff above radius; each setter keeps that so the shader never divides by 0.
void PointLight::setRadius(float v)
{
    if (!isFinite(v)) return;
    radius_ = std::max(v, 0.0f);
    fallOff_ = std::max(fallOff_, radius_ + 1e-3f);
}

void PointLight::setFallOff(float v)
{
    if (!isFinite(v)) return;
    fallOff_ = std::max(v, radius_ + 1e-3f);
}

std::shared_ptr<Node> PointLight::clone() const
{
    auto copy = std::make_shared<PointLight>();
    copyLightStateTo(*copy);
    copy->radius_ = radius_;
    copy->fallOff_ = fallOff_;
    cloneChildrenInto(*copy);
    return copy;
}

}  // namespace torvane::scene3d
