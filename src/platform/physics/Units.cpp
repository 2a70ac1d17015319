/*
 * Converts between display lengths and Bullet's by dividing or multiplying by kDisplayPerPhysics:
 * a display length of 250 goes in as 2.5 and comes back as 250. The vector forms convert axis by
 * axis through the scalar ones.
 */
#include "platform/physics/Units.hpp"

#include <cmath>

namespace torvane::physics {

btScalar Units::toPhysics(float display) { return btScalar(display / kDisplayPerPhysics); }

float Units::toDisplay(btScalar physics) { return float(physics) * kDisplayPerPhysics; }

btVector3 Units::toPhysics(const glm::vec3& display)
{
    return {toPhysics(display.x), toPhysics(display.y), toPhysics(display.z)};
}

glm::vec3 Units::toDisplay(const btVector3& physics)
{
    return {toDisplay(physics.x()), toDisplay(physics.y()), toDisplay(physics.z())};
}

btVector3 Units::toBullet(const glm::vec3& v) { return {v.x, v.y, v.z}; }

glm::vec3 Units::toGlm(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }

bool Units::finite(float v) { return std::isfinite(v); }

// One NaN or infinite axis makes the whole vector fail.
bool Units::finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace torvane::physics
