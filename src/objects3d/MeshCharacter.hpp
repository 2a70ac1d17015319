#pragma once

#include <memory>

#include "objects3d/MeshBody.hpp"
#include "platform/physics/CharacterController.hpp"
#include "platform/physics/Skin.hpp"

namespace torvane {

class MyMesh;
class ScenePhysics;

// The walking character of a mesh object: a kinematic controller over a ghost object centred
// on the mesh's origin. The mesh moves the ghost with it; each physics step moves the mesh to
// where the character walked.
class MeshCharacter : public MeshBody, public physics::Skin {
public:
    MeshCharacter(MyMesh& mesh, std::shared_ptr<physics::CharacterController> controller);
    ~MeshCharacter() override;

    // A character in the world for the mesh, sized by its collision extents, else its bounds
    // (with the height padding), as a box or a capsule; null when the physics could not make one.
    static std::shared_ptr<MeshCharacter> create(MyMesh& mesh, ScenePhysics& physics);

    // Walking along the character's forward or right vector, and jumping, in display units per second.
    void walk(float speed);
    void strafe(float speed);
    void jump(float speed);

    physics::CharacterController& controller() { return *controller_; }
    const std::shared_ptr<physics::CharacterController>& handle() const { return controller_; }

    bool isCharacter() const override { return true; }
    bool moves() const override { return true; }
    void setPosition(const glm::vec3&) override { follow(); }
    void setRotation(const glm::vec3& degrees) override { controller_->setRotation(degrees); }
    void setScale(const glm::vec3&) override {}
    void setTransform(const glm::mat4& transform) override;
    void follow() override;
    // A character keeps the shape it was made with until it is made again.
    void rebuild() override {}
    void restore() override { controller_->addToWorld(); }
    void release() override;

    void applyPose(const physics::Pose& pose) override;

private:
    MyMesh& mesh_;
    std::shared_ptr<physics::CharacterController> controller_;
};

}  // namespace torvane
