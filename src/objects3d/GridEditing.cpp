/*
 * Moves or turns a helper node one axis at a time and reads the result back rounded, with the
 * rounding and snapping helpers for grid steps.
 */
#include "objects3d/GridEditing.hpp"

#include <cmath>

#include <glm/mat3x3.hpp>

namespace torvane {
namespace {

glm::vec3 unitAxis(int axis)
{
    glm::vec3 v(0.0f);
    v[axis] = 1.0f;
    return v;
}

}  // namespace

double GridEditing::round2(double v) { return std::round(v * 100.0) / 100.0; }

// Down means towards minus infinity: -0.3 in steps of 0.5 gives floor(-0.6) = -1 step, so -0.5.
// The step must not be zero.
double GridEditing::snapDown(double value, double step) { return std::floor(value / step + 1e-9) * step; }

glm::dvec3 GridEditing::move(scene3d::Node& gridObject, double dx, double dy, double dz)
{
    const double d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
        if (d[i] != 0.0 && std::isfinite(d[i])) {
            gridObject.translateLocal(unitAxis(i), static_cast<float>(d[i]));
        }
    }
    const glm::vec3 p = gridObject.position();
    return {round2(p.x), round2(p.y), round2(p.z)};
}

glm::dvec3 GridEditing::rotate(scene3d::Node& gridObject, double ax, double ay, double az)
{
    const double a[3] = {ax, ay, az};
    // Turns do not commute, so the fixed order x, y, z is part of the result.
    for (int i = 0; i < 3; ++i) {
        if (a[i] != 0.0 && std::isfinite(a[i])) {
            gridObject.rotate(unitAxis(i), static_cast<float>(a[i]));
        }
    }
    const glm::vec3 angles = scene3d::eulerDegrees(glm::mat3(scene3d::rotationMatrix(gridObject.rotation())));
    return {round2(angles.x), round2(angles.y), round2(angles.z)};
}

}  // namespace torvane
