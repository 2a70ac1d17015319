#pragma once

#include <memory>
#include <vector>

#include "platform/scene3d/Light.hpp"

namespace torvane::scene3d {

// The ordered lights a material is lit by; null entries are dropped. The first light matters
// beyond shading (shadows), so order is kept.
class LightPicker {
public:
    explicit LightPicker(std::vector<std::shared_ptr<Light>> lights);

    const std::vector<std::shared_ptr<Light>>& lights() const { return lights_; }
    std::shared_ptr<Light> firstLight() const { return lights_.empty() ? nullptr : lights_.front(); }
    std::size_t directionalCount() const;
    std::size_t pointCount() const;

private:
    std::vector<std::shared_ptr<Light>> lights_;
};

}  // namespace torvane::scene3d
