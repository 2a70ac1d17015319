/*
 * Holds a list of lights that is fixed at construction and counts its members by dynamic type,
 * rescanning the list on each call.
 */
#include "platform/scene3d/LightPicker.hpp"

#include <algorithm>

#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/PointLight.hpp"

namespace torvane::scene3d {

LightPicker::LightPicker(std::vector<std::shared_ptr<Light>> lights) : lights_(std::move(lights))
{
    // Erasing shifts the remaining lights forward without reordering them, so {null, A, B} becomes
    // {A, B} and firstLight() gives A.
    std::erase(lights_, nullptr);
}

std::size_t LightPicker::directionalCount() const
{
    return static_cast<std::size_t>(std::count_if(lights_.begin(), lights_.end(), [](const auto& l) {
        return dynamic_cast<const DirectionalLight*>(l.get()) != nullptr;
    }));
}

std::size_t LightPicker::pointCount() const
{
    return static_cast<std::size_t>(std::count_if(lights_.begin(), lights_.end(), [](const auto& l) {
        return dynamic_cast<const PointLight*>(l.get()) != nullptr;
    }));
}

}  // namespace torvane::scene3d
