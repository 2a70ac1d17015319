#pragma once

#include <cstdint>

#include "platform/scene3d/MaterialMethod.hpp"

namespace torvane::scene3d {

// Blends a surface toward the fog colour with its distance from the camera: untouched up to
// minDistance, all fog from maxDistance on.
class FogMethod : public MaterialMethod {
public:
    FogMethod(float minDistance = 0, float maxDistance = 1000, std::uint32_t color = 0x808080);

    std::string_view kind() const override { return "fog"; }

    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }
    // Non-finite values are ignored.
    void setMinDistance(float d);
    void setMaxDistance(float d);
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t rgb) { color_ = rgb & 0xFFFFFF; }

private:
    float minDistance_;
    float maxDistance_;
    std::uint32_t color_;
};

}  // namespace torvane::scene3d
