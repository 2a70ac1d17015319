#include "platform/scene3d/PrimitiveGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace torvane::scene3d {

bool PrimitiveGeometry::setLength(float& field, float value)
{
    if (!std::isfinite(value)) return false;
    field = std::max(value, 0.0f);
    invalidate();
    return true;
}

bool PrimitiveGeometry::setSegments(int& field, float value, int minimum)
{
    if (!std::isfinite(value)) return false;
    field =
        static_cast<int>(std::clamp(std::round(value), static_cast<float>(minimum), static_cast<float>(kMaxSegments)));
    invalidate();
    return true;
}

}  // namespace torvane::scene3d
