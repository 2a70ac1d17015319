#include "objects3d/MeshRigidBody.hpp"

#include "objects3d/BodyPlacement.hpp"
#include "objects3d/MyMesh.hpp"
#include "platform/scene3d/Node.hpp"

namespace torvane {
namespace {

glm::vec3 turned(const glm::vec3& degrees, const glm::vec3& v)
{
    // Most shapes are centred on their object: no turn to work out, every step.
    if (v == glm::vec3(0.0f)) {
        return v;
    }
    return glm::vec3(scene3d::rotationMatrix(degrees) * glm::vec4(v, 0.0f));
}

}  // namespace

MeshRigidBody::MeshRigidBody(MyMesh& mesh, PhysicsPool::Taken taken, std::shared_ptr<physics::Shape> builtShape,
                             const glm::vec3& centre, std::weak_ptr<PhysicsPool> pool)
    : mesh_(mesh), body_(std::move(taken.body)), key_(std::move(taken.key)), builtShape_(std::move(builtShape)),
      centre_(centre), pool_(std::move(pool))
{
    body_->setSkin(this);
    body_->setUser(static_cast<scene3d::Node*>(&mesh_));
}

MeshRigidBody::~MeshRigidBody() { release(); }

void MeshRigidBody::setScale(const glm::vec3&) { follow(); }

void MeshRigidBody::setTransform(const glm::mat4&) { follow(); }

void MeshRigidBody::follow()
{
    const BodyPlacement::World world = BodyPlacement::worldOf(mesh_);
    // A new scale costs a new inertia: only when it changed.
    if (body_->scale() != world.scale) {
        body_->setScale(world.scale);
    }
    body_->setRotation(world.rotation);
    body_->setPosition(world.position + turned(world.rotation, centre_ * world.scale));
}

void MeshRigidBody::applyPose(const physics::Pose& pose)
{
    // Straight into the node: the mesh's own setters would push the pose back into the body.
    const physics::Pose origin{
        centre_ == glm::vec3(0.0f) ? pose.position : pose.position - turned(pose.rotation, centre_ * body_->scale()),
        pose.rotation};
    const physics::Pose local = BodyPlacement::localOf(mesh_, origin);
    mesh_.scene3d::Node::setRotation(local.rotation);
    mesh_.scene3d::Node::setPosition(local.position);
}

void MeshRigidBody::rebuild()
{
    MyMesh& mesh = mesh_;
    mesh.RemoveRigidBody();  // releases this body; no member is touched after it
    mesh.AddRigidBody();
}

void MeshRigidBody::restore()
{
    if (released_) {
        return;
    }
    follow();
    mesh_.applyStoredMotion(*body_);
    if (mesh_.collision()) {
        body_->addToWorld();
    }
}

void MeshRigidBody::release()
{
    if (released_) {
        return;
    }
    released_ = true;
    body_->removeFromWorld();
    body_->clearHandlers();
    body_->setSkin(nullptr);
    body_->setUser(nullptr);
    if (auto pool = pool_.lock()) {
        pool->RemoveRigidBody(body_, key_);
    }
}

}  // namespace torvane
