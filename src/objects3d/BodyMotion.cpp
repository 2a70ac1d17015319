#include "objects3d/BodyMotion.hpp"

#include <cmath>

#include "platform/physics/RigidBody.hpp"

namespace torvane {
namespace {

glm::vec3 read(const physics::RigidBody& body, BodyMotion::Quantity quantity)
{
    switch (quantity) {
    case BodyMotion::Quantity::Gravity: return body.gravity();
    case BodyMotion::Quantity::LinearVelocity: return body.linearVelocity();
    case BodyMotion::Quantity::AngularVelocity: return body.angularVelocity();
    }
    return glm::vec3(0.0f);
}

void write(physics::RigidBody& body, BodyMotion::Quantity quantity, const glm::vec3& v)
{
    switch (quantity) {
    case BodyMotion::Quantity::Gravity: body.setGravity(v); break;
    case BodyMotion::Quantity::LinearVelocity: body.setLinearVelocity(v); break;
    case BodyMotion::Quantity::AngularVelocity: body.setAngularVelocity(v); break;
    }
}

}  // namespace

double BodyMotion::get(const physics::RigidBody* body, Quantity quantity, const glm::dvec3& stored, int axis)
{
    return body ? double(read(*body, quantity)[axis]) : stored[axis];
}

bool BodyMotion::set(physics::RigidBody* body, Quantity quantity, glm::dvec3& stored, int axis, double value)
{
    if (!std::isfinite(value)) {
        return false;
    }
    stored[axis] = value;
    if (body) {
        glm::vec3 v = read(*body, quantity);
        v[axis] = static_cast<float>(value);
        write(*body, quantity, v);
    }
    return true;
}

}  // namespace torvane
