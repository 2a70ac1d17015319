#pragma once

#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "objects3d/MeshBody.hpp"
#include "objects3d/PhysicsPool.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Skin.hpp"

namespace torvane {

class MyMesh;

// The rigid body of a mesh object. The body sits where the collision shape covers the shown
// geometry: at the mesh's world position plus its turned and scaled `centre` (the centre of
// the bounds for a box or primitive shape, the origin for shapes built over the geometry
// itself), at its world turn and scale.
// The mesh's transform setters move the body; each physics step moves the mesh back.
class MeshRigidBody : public MeshBody, public physics::Skin {
public:
    MeshRigidBody(MyMesh& mesh, PhysicsPool::Taken taken, std::shared_ptr<physics::Shape> builtShape,
                  const glm::vec3& centre, std::weak_ptr<PhysicsPool> pool);
    ~MeshRigidBody() override;

    physics::RigidBody& rigidBody() { return *body_; }
    const std::shared_ptr<physics::RigidBody>& handle() const { return body_; }
    // The shape built for the mesh; a pooled body may carry its own of the same kind and size.
    const std::shared_ptr<physics::Shape>& builtShape() const { return builtShape_; }
    const std::optional<std::string>& poolKey() const { return key_; }

    bool isCharacter() const override { return false; }
    bool moves() const override { return !body_->isStatic(); }
    void setPosition(const glm::vec3&) override { follow(); }
    void setRotation(const glm::vec3&) override { follow(); }
    void setScale(const glm::vec3& scale) override;
    void setTransform(const glm::mat4&) override;
    // Over the mesh's new shape; the caller keeps this object alive while the mesh replaces it.
    void rebuild() override;
    void restore() override;
    void release() override;

    void applyPose(const physics::Pose& pose) override;
    // The body to where the mesh is shown, in the world: its parents count.
    void follow() override;

private:
    MyMesh& mesh_;
    std::shared_ptr<physics::RigidBody> body_;
    std::optional<std::string> key_;
    std::shared_ptr<physics::Shape> builtShape_;
    glm::vec3 centre_;
    std::weak_ptr<PhysicsPool> pool_;
    bool released_ = false;
};

}  // namespace torvane
