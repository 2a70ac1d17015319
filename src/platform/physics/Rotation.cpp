/*
 * Converts between three angles in degrees and a Bullet basis, in double precision until the
 * result is stored. toDegrees reads the angles back from the entries of the product that
 * fromDegrees builds.
 */
#include "platform/physics/Rotation.hpp"

#include <algorithm>
#include <cmath>

namespace torvane::physics {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToRadians = kPi / 180.0;
constexpr double kToDegrees = 180.0 / kPi;

}  // namespace

btMatrix3x3 Rotation::fromDegrees(const glm::vec3& degrees)
{
    const double x = degrees.x * kToRadians, y = degrees.y * kToRadians, z = degrees.z * kToRadians;
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    const btMatrix3x3 rx(1, 0, 0, 0, btScalar(cx), btScalar(-sx), 0, btScalar(sx), btScalar(cx));
    const btMatrix3x3 ry(btScalar(cy), 0, btScalar(sy), 0, 1, 0, btScalar(-sy), 0, btScalar(cy));
    const btMatrix3x3 rz(btScalar(cz), btScalar(-sz), 0, btScalar(sz), btScalar(cz), 0, 0, 0, 1);
    return rz * ry * rx;
}

glm::vec3 Rotation::toDegrees(const btMatrix3x3& m)
{
    // Rounding can push this entry slightly past 1, where asin would return NaN.
    const double sy = std::clamp(double(-m[2][0]), -1.0, 1.0);
    double x, y, z;
    if (std::abs(sy) > 0.99999) {
        // Gimbal lock: only X - Z (or X + Z) is defined, so Z carries nothing.
        y = sy > 0 ? kPi / 2 : -kPi / 2;
        z = 0;
        // With Y at 90 these entries are the sine and cosine of X - Z: (30, 90, 10) comes back as
        // (20, 90, 0).
        x = sy > 0 ? std::atan2(double(m[0][1]), double(m[1][1])) : std::atan2(double(-m[0][1]), double(m[1][1]));
    } else {
        y = std::asin(sy);
        // Both entries carry the factor cos(Y), positive in this branch, so atan2 cancels it.
        x = std::atan2(double(m[2][1]), double(m[2][2]));
        z = std::atan2(double(m[1][0]), double(m[0][0]));
    }
    return {float(x * kToDegrees), float(y * kToDegrees), float(z * kToDegrees)};
}

}  // namespace torvane::physics
