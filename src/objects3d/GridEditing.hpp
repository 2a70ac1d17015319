#pragma once

#include <glm/vec3.hpp>

#include "platform/scene3d/Node.hpp"

namespace torvane {

// The steps that meshes and 3D containers share when the gizmo drags them in grid steps: an
// auxiliary transform moved along or turned about its own axes, read back rounded to hundredths.
class GridEditing {
public:
    // Moves along the auxiliary's own right, up and forward vectors (only by non-zero values)
    // and answers its position rounded to 2 decimals.
    static glm::dvec3 move(scene3d::Node& gridObject, double dx, double dy, double dz);
    // Turns about the auxiliary's own x, y and z axes (only by non-zero values) and answers its
    // Euler angles rounded to 2 decimals.
    static glm::dvec3 rotate(scene3d::Node& gridObject, double ax, double ay, double az);
    static double round2(double v);
    // Snaps down to whole steps; float noise such as 1.15 * 100 = 114.999... still counts as 115.
    static double snapDown(double value, double step);
};

}  // namespace torvane
