/*
 * Makes a walking controller for a mesh and keeps the two in step. The mesh's world position goes
 * to the controller through follow(), and the position after a physics step comes back through
 * applyPose(). The constructor registers this object and its mesh with the controller as raw
 * pointers, which release() takes back.
 */
#include "objects3d/MeshCharacter.hpp"

#include <algorithm>
#include <cmath>

#include "objects3d/BodyPlacement.hpp"
#include "objects3d/MyMesh.hpp"
#include "objects3d/ScenePhysics.hpp"
#include "platform/physics/Shape.hpp"

namespace torvane {

MeshCharacter::MeshCharacter(MyMesh& mesh, std::shared_ptr<physics::CharacterController> controller)
    : mesh_(mesh), controller_(std::move(controller))
{
    controller_->setSkin(this);
    controller_->setUser(static_cast<scene3d::Node*>(&mesh_));
}

MeshCharacter::~MeshCharacter() { release(); }

std::shared_ptr<MeshCharacter> MeshCharacter::create(MyMesh& mesh, ScenePhysics& physics)
{
    const scene3d::Bounds b = mesh.bounds();
    const glm::vec3 lo = b.empty() ? glm::vec3(0.0f) : b.min();
    const glm::vec3 hi = b.empty() ? glm::vec3(0.0f) : b.max();
    auto given = [](const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0.0; };
    // The footprint counts only when both width and depth are given: 40 by 60 gives a radius of
    // 30. Otherwise the bounds decide: x from -10 to 10 and z from -20 to 20 give 20.
    const bool footprint = given(mesh.collisionWidth) && given(mesh.collisionDepth);
    double radius = footprint ? std::max(*mesh.collisionWidth, *mesh.collisionDepth) / 2
                              : (std::max(hi.x, hi.z) - std::min(lo.x, lo.z)) / 2.0;
    radius = std::max(radius, 1.0);
    double height =
        given(mesh.collisionHeight) ? *mesh.collisionHeight : double(hi.y - lo.y) + mesh.charictarHeightPadding;
    // With the radius limit above, this keeps a mesh with empty bounds from asking for a shape of
    // no size. The padding is added only to a height taken from the bounds.
    height = std::max(height, 1.0);
    std::shared_ptr<physics::Shape> shape;
    if (mesh.collisionShape() == "Box") {
        shape = footprint ? physics::Shape::box(float(*mesh.collisionWidth), float(height), float(*mesh.collisionDepth))
                          : physics::Shape::box(float(2 * radius), float(height), float(2 * radius));
    } else {
        shape = physics::Shape::capsule(float(radius), float(height));
    }
    std::shared_ptr<physics::CharacterController> controller =
        physics::CharacterController::create(physics.world(), shape);
    if (!controller) {
        return nullptr;
    }
    controller->setRotation(mesh.rotation());
    auto character = std::make_shared<MeshCharacter>(mesh, controller);
    physics.track(controller);
    controller->setJumpSpeed(30.0f);
    // Placed before it joins the world, so it does not first appear somewhere other than at its
    // mesh.
    character->follow();
    controller->addToWorld();
    return character;
}

void MeshCharacter::walk(float speed) { controller_->setWalkDirection(controller_->forward() * speed); }

void MeshCharacter::strafe(float speed) { controller_->setWalkDirection(controller_->right() * speed); }

void MeshCharacter::jump(float speed)
{
    controller_->setJumpSpeed(speed);
    controller_->jump();
}

void MeshCharacter::setTransform(const glm::mat4&)
{
    // The matrix is not used: the turn and place are read from the mesh, which must already hold
    // its new transform.
    controller_->setRotation(mesh_.rotation());
    follow();
}

void MeshCharacter::follow() { controller_->warp(BodyPlacement::worldOf(mesh_).position); }

void MeshCharacter::applyPose(const physics::Pose& pose)
{
    // Only the place: a character's turn is what the scripts gave it.
    mesh_.scene3d::Node::setPosition(BodyPlacement::localOf(mesh_, {pose.position, mesh_.rotation()}).position);
}

// Also run by the destructor, so it can come twice. Others may still share the controller through
// handle(), hence the pointers to this object and the mesh are cleared.
void MeshCharacter::release()
{
    controller_->removeFromWorld();
    controller_->clearHandlers();
    controller_->setSkin(nullptr);
    controller_->setUser(nullptr);
}

}  // namespace torvane
