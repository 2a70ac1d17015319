/*
 * Routes each get and set either to a live rigid body or to a stored double-precision copy.
 * Setters write the copy even while a body exists, so applyTo can seed a replacement body, though
 * motion gained through simulation is not copied back.
 */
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

BodyMotion::BodyMotion(const glm::dvec3& gravity, const glm::dvec3& linearVelocity, const glm::dvec3& angularVelocity,
                       bool wholeTurn)
    : stored_{gravity, linearVelocity, angularVelocity}, wholeTurn_(wholeTurn)
{}

double BodyMotion::get(const physics::RigidBody* body, Quantity quantity, int axis) const
{
    // The enumerator order must match the constructor's order of stored_, since the quantity is
    // its index.
    return body ? double(read(*body, quantity)[axis]) : stored_[int(quantity)][axis];
}

bool BodyMotion::set(physics::RigidBody* body, Quantity quantity, int axis, double value)
{
    // Rejecting NaN and infinities first keeps both the copy and the body unchanged.
    if (!std::isfinite(value)) {
        return false;
    }
    glm::dvec3& stored = stored_[int(quantity)];
    stored[axis] = value;
    if (!body) {
        return true;
    }
    // With stored (0,0,0) and a body turning at (1,2,3), setting axis 1 to 5 gives (0,5,0); the
    // branch below would give (1,5,3).
    if (wholeTurn_ && quantity == Quantity::AngularVelocity) {
        write(*body, quantity, glm::vec3(stored));
        return true;
    }
    glm::vec3 v = read(*body, quantity);
    v[axis] = static_cast<float>(value);
    write(*body, quantity, v);
    return true;
}

void BodyMotion::applyTo(physics::RigidBody& body) const
{
    for (Quantity q : {Quantity::Gravity, Quantity::LinearVelocity, Quantity::AngularVelocity}) {
        write(body, q, glm::vec3(stored_[int(q)]));
    }
}

}  // namespace torvane
