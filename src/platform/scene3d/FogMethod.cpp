/*
 * Holds the fog range and colour, keeping non-finite distances out.
 */
#include "platform/scene3d/FogMethod.hpp"

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

// There is no earlier value to keep here, so a non-finite distance falls back to its default, 0 or
// 1000.
FogMethod::FogMethod(float minDistance, float maxDistance, std::uint32_t color)
    : minDistance_(isFinite(minDistance) ? minDistance : 0.0f),
      maxDistance_(isFinite(maxDistance) ? maxDistance : 1000.0f), color_(color & 0xFFFFFF)
{}

void FogMethod::setMinDistance(float d)
{
    if (isFinite(d)) minDistance_ = d;
}
void FogMethod::setMaxDistance(float d)
{
    if (isFinite(d)) maxDistance_ = d;
}

}  // namespace torvane::scene3d
