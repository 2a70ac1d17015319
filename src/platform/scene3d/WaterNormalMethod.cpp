/*
 * Holds two normal map layers and their offsets. A setter given a NaN or infinite part keeps the
 * whole previous offset.
 */
#include "platform/scene3d/WaterNormalMethod.hpp"

#include <cmath>

namespace torvane::scene3d {
namespace {

bool usable(const std::shared_ptr<Texture>& t) { return t && t->width() > 0 && t->height() > 0; }

}  // namespace

WaterNormalMethod::WaterNormalMethod(std::shared_ptr<Texture> first, std::shared_ptr<Texture> second)
    : first_(std::move(first)), second_(std::move(second))
{}

void WaterNormalMethod::setOffset1(const glm::vec2& v)
{
    if (std::isfinite(v.x) && std::isfinite(v.y)) offset1_ = v;
}

void WaterNormalMethod::setOffset2(const glm::vec2& v)
{
    if (std::isfinite(v.x) && std::isfinite(v.y)) offset2_ = v;
}

// A null layer is accepted by the constructor and merely makes this false.
bool WaterNormalMethod::complete() const { return usable(first_) && usable(second_); }

}  // namespace torvane::scene3d
