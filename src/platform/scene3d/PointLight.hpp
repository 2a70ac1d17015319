#pragma once

#include "platform/scene3d/Light.hpp"

namespace torvane::scene3d {

// Light from the node's scene position: full strength within `radius`, fading to nothing at
// `fallOff`.
class PointLight : public Light {
public:
    float radius() const { return radius_; }
    float fallOff() const { return fallOff_; }
    void setRadius(float v);
    void setFallOff(float v);
    std::shared_ptr<Node> clone() const override;

private:
    float radius_ = 50000;
    float fallOff_ = 100000;
};

}  // namespace torvane::scene3d
