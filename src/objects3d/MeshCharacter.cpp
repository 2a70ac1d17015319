#include "objects3d/MeshCharacter.hpp"

#include "objects3d/BodyPlacement.hpp"
#include "objects3d/MyMesh.hpp"

namespace torvane {

MeshCharacter::MeshCharacter(MyMesh& mesh, std::shared_ptr<physics::CharacterController> controller)
    : mesh_(mesh), controller_(std::move(controller))
{
    controller_->setSkin(this);
    controller_->setUser(static_cast<scene3d::Node*>(&mesh_));
}

MeshCharacter::~MeshCharacter() { release(); }

void MeshCharacter::setTransform(const glm::mat4&)
{
    controller_->setRotation(mesh_.rotation());
    follow();
}

void MeshCharacter::follow() { controller_->warp(BodyPlacement::worldOf(mesh_).position); }

void MeshCharacter::applyPose(const physics::Pose& pose)
{
    // Only the place: a character's turn is what the scripts gave it.
    mesh_.scene3d::Node::setPosition(BodyPlacement::localOf(mesh_, {pose.position, mesh_.rotation()}).position);
}

void MeshCharacter::release()
{
    controller_->removeFromWorld();
    controller_->clearHandlers();
    controller_->setSkin(nullptr);
    controller_->setUser(nullptr);
}

}  // namespace torvane
