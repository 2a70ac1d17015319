/*
 * Lends out rigid bodies and takes them back, so that simple shapes need not build a new one each
 * time. A taken body travels with its key, and the owner must hand both back together. Without a
 * key the body was never pooled and is simply let go.
 */
#include "objects3d/PhysicsPool.hpp"

#include "platform/js/Conversions.hpp"

namespace torvane {

// Parts a kind does not use stay empty but keep their underscore, so sizes cannot shift into each
// other's place. A cylinder of height 100 and radius 50 gives its kind name followed by
// "__100__50".
std::optional<std::string> PhysicsPool::keyOf(const physics::Shape& shape)
{
    using physics::ShapeKind;
    const ShapeKind kind = shape.kind();
    if (kind != ShapeKind::Box && kind != ShapeKind::Sphere && kind != ShapeKind::Cone && kind != ShapeKind::Cylinder) {
        return std::nullopt;
    }
    const physics::ShapeSize size = shape.size();
    auto part = [](bool has, float value) { return has ? js::numberToString(value) : std::string(); };
    const bool box = kind == ShapeKind::Box;
    const bool round = !box;
    const bool tall = kind == ShapeKind::Cone || kind == ShapeKind::Cylinder;
    return std::string(shape.kindName()) + "_" + part(box, size.width) + "_" + part(box || tall, size.height) + "_" +
           part(box, size.depth) + "_" + part(round, size.radius);
}

PhysicsPool::Taken PhysicsPool::GetRigidBody(const std::shared_ptr<physics::Shape>& shape, float mass)
{
    if (!shape) {
        return {};
    }
    const std::optional<std::string> key = keyOf(*shape);
    if (!key) {
        return {NewRigidBody(shape, mass), std::nullopt};
    }
    // The first body of a key is made over the asking object's shape; later ones likewise.
    auto body = pool_.GetObject(*key, [&] { return NewRigidBody(shape, mass); });
    if (body) {
        // Mass is not in the key, so a reused body could still carry its last owner's.
        body->setMass(mass);
    }
    return {std::move(body), key};
}

void PhysicsPool::RemoveRigidBody(std::shared_ptr<physics::RigidBody> body, const std::optional<std::string>& key)
{
    if (!body) {
        return;
    }
    body->reset();
    if (key) {
        pool_.DisposeObject(*key, std::move(body));
    }
}

std::shared_ptr<physics::RigidBody> PhysicsPool::NewRigidBody(const std::shared_ptr<physics::Shape>& shape, float mass)
{
    return physics::RigidBody::create(world_, shape, mass);
}

}  // namespace torvane
