#pragma once

#include <glm/vec3.hpp>

namespace torvane {

// The collision shape a primitive asks for, in the geometry's unscaled units; the body carries
// the object's scale. The physics binding builds the shape from it.
struct BodyShape {
    enum class Kind { Box, Sphere, Cylinder, Cone };

    // Bullet cannot hold a shape larger than this once scaled.
    static constexpr float maxRigedSize = 98000.0f;

    Kind kind = Kind::Box;
    glm::vec3 size{0.0f};  // box: width, height, depth
    float radius = 0.0f;   // sphere, cylinder, cone
    float height = 0.0f;   // cylinder, cone
};

}  // namespace torvane
