#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "objects3d/SceneObject3D.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Skin.hpp"
#include "platform/scene3d/Geometry.hpp"
#include "platform/scene3d/Node.hpp"

namespace torvane {

class GeometryView;

// Base of the script-visible 3D objects that hold others rather than show a geometry (merge
// group, model container, vehicle, terrain). Transform changes go to the body when there is
// one; the base builds no body: a subclass that has one hands it over with `setBody`.
class MyObjectContainer3D : public scene3d::Node, public SceneObject3D, public physics::Skin {
public:
    MyObjectContainer3D();
    ~MyObjectContainer3D() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject
    using SceneObject3D::children;
    using SceneObject3D::name;
    using SceneObject3D::setVisible;
    bool has(Operation op) const override;
    void call(Operation op) override;
    void addChild(const GameObjectPtr& child) override;
    bool hasCollisionBody() const override { return body_ != nullptr; }

    // ---- life
    void Init() override;
    virtual void clean(bool dispose = true);
    void clearNames() override;

    // ---- transform (degrees, display units): the body's while there is one
    double rotationAxis(int axis) const override;
    // The `geometry`'s size of that name, NaN without one.
    double size(scene3d::Dimension d) const override;
    void setSize(scene3d::Dimension d, double value) override;
    void RotateTowards(const std::string& targetName, double rotationX, double rotationY, double rotationZ, bool useX,
                       bool useY, bool useZ, double step = 1) override;

    // ---- physics
    // Records the flag only; a subclass with a body builds it at the next `Init`.
    void setCollision(bool on);
    bool collisionFlag() const { return collisionFlag_; }
    virtual void AddRigidBody() {}
    // The container keeps the pose (and the scale) the body last had.
    void RemoveRigidBody();
    physics::RigidBody* body() const { return body_.get(); }
    physics::RigidBody* rigidBody() const override { return body_.get(); }
    physics::Collider* collider() const override;

    // ---- editing
    void EnableGizmo() { gizmoEnabled = true; }

    // physics::Skin: the body moves the container itself.
    void applyPose(const physics::Pose& pose) override;

    // Fields scripts, the engine and subclasses read and write directly.
    std::shared_ptr<scene3d::Geometry> geometry;
    // The script's `geometry`: null while there is none.
    GeometryView* geometryView();
    bool isStatic = false;
    bool gizmoEnabled = false;

protected:
    // Takes a body made by a subclass: this container becomes its skin and hears its contacts
    // and ray hits. The body joins the world when collision is on and the object is at the
    // current level.
    void setBody(std::shared_ptr<physics::RigidBody> body);
    // The same for a body that moves another shown object than the container (the vehicle's
    // chassis part): `skin` follows it and `user` is who its contacts and rays report.
    void setBody(std::shared_ptr<physics::RigidBody> body, physics::Skin* skin, scene3d::Node* user);
    // Keeps the collision switch without marking the object or recording the flag.
    void storeCollision(bool on) { collision_ = on; }
    // The container moved, turned or scaled without a body of its own: the bodies of the
    // objects drawn under it stand where they are drawn again.
    virtual void membersMoved();

    void placePosition(int axis, float v) override;
    void placeRotation(int axis, float degrees) override;
    void turnLocally(int axis, float degrees) override;
    void scaled() override;
    void translated() override;

    // For subclasses that enter and leave the scene their own way: whether the engine's view
    // holds this container, and showing it there or taking it out.
    bool inScene() const;
    void showInScene();
    void hideFromScene();

private:
    bool collisionFlag_ = false;
    std::shared_ptr<physics::RigidBody> body_;
    std::shared_ptr<GeometryView> geometryView_;
};

}  // namespace torvane
