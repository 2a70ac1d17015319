/*
 * Stores a cube and its mixing strength.
 */
#include "platform/scene3d/EnvMapMethod.hpp"

#include <algorithm>

#include "platform/scene3d/Finite.hpp"

namespace torvane::scene3d {

EnvMapMethod::EnvMapMethod(std::shared_ptr<CubeTexture> cube, float alpha) : cube_(std::move(cube)), alpha_(1.0f)
{
    setAlpha(alpha);
}

void EnvMapMethod::setAlpha(float a)
{
    // The finite test comes first because clamp would let NaN through; 1.5 becomes 1, but infinity
    // is ignored.
    if (isFinite(a)) alpha_ = std::clamp(a, 0.0f, 1.0f);
}

}  // namespace torvane::scene3d
