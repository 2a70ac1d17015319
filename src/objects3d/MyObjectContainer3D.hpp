#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/GameObject.hpp"
#include "objects3d/CollisionHits.hpp"
#include "online/NetworkObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Skin.hpp"
#include "platform/scene3d/Geometry.hpp"
#include "platform/scene3d/Node.hpp"

namespace torvane {

class GeometryView;

class TorvaneEngine;

// Base of the script-visible 3D objects that hold others rather than show a geometry (merge
// group, model container, vehicle, terrain). It carries much of a mesh's script surface:
// transform routed to the body when there is one, collision flag, friction and restitution,
// rays and hits, turning, removal, grid editing and the network hooks. The base builds no
// body; a subclass that has one hands it over with `setBody`.
class MyObjectContainer3D : public scene3d::Node,
                            public GameObject,
                            public js::ScriptObject,
                            public physics::Skin,
                            public NetworkObject {
public:
    static constexpr double epsilon = 1e-8;  // what a scale of 0 becomes

    MyObjectContainer3D();
    ~MyObjectContainer3D() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject
    std::string_view className() const override { return classTable().name(); }
    std::optional<int> id() const override { return id_; }
    std::string name() const override { return Node::name(); }
    std::string guid() const override { return guid_; }
    std::optional<std::string> level() const override { return level_; }
    void setLevel(const std::string& level) override { level_ = level; }
    bool hasMember(std::string_view name) const override { return ScriptObject::hasMember(name); }
    std::string textOf(std::string_view name) const override;
    void setText(std::string_view name, const std::string& value) override;
    bool has(Operation op) const override;
    void call(Operation op) override;
    std::vector<GameObjectPtr> children() const override;
    bool canHoldChildren() const override { return true; }
    void addChild(const GameObjectPtr& child) override;
    void detachFromParent() override { removeFromParent(); }
    bool hasCollisionBody() const override { return body_ != nullptr; }
    bool hasProperty(std::string_view name) const override;
    double getNumber(std::string_view name) const override;
    void setNumber(std::string_view name, double value) override;
    bool hasVisible() const override { return true; }
    void setVisible(bool visible) override { Node::setVisible(visible); }

    void setId(int id) { id_ = id; }
    void setGuid(const std::string& guid) { guid_ = guid; }

    // ---- life
    virtual void Init();
    virtual void clean(bool dispose = true);
    void Remove();
    void RemoveAllChildrens();
    void clearNames();

    // ---- transform (degrees, display units)
    void setPositionAxis(int axis, double v);
    double rotationAxis(int axis) const;
    void setRotationAxis(int axis, double degrees);
    void setLocalRotation(int axis, double degrees);
    double eulers(int axis) const;
    void setScaleAxis(int axis, double v);
    void translateAlong(int axis, double distance);
    // The `geometry`'s size of that name, NaN without one.
    double size(scene3d::Dimension d) const;
    void setSize(scene3d::Dimension d, double value);
    void RotateTowards(const std::string& targetName, double rotationX, double rotationY, double rotationZ,
                       bool useX, bool useY, bool useZ, double step = 1);

    // ---- physics and hits
    bool collision() const { return collision_; }
    // Records the flag only; a subclass with a body builds it at the next `Init`.
    void setCollision(bool on);
    bool collisionFlag() const { return collisionFlag_; }
    double friction() const { return friction_; }
    void setFriction(double v);
    double restitution() const { return restitution_; }
    void setRestitution(double v);
    virtual void AddRigidBody() {}
    // The container keeps the pose (and the scale) the body last had.
    void RemoveRigidBody();
    void AddRayCast(double fromX, double fromY, double fromZ, double toX, double toY, double toZ);
    void RemoveAllRays();
    std::optional<std::string> takeRayHitObject() { return hits.takeRayHitObject(); }
    bool IsCollideObject(const std::optional<std::string>& name) { return hits.IsCollideObject(name); }
    void ResetCollision();
    physics::RigidBody* body() const { return body_.get(); }

    // ---- editing
    void EnableGizmo() { gizmoEnabled = true; }
    void GridUpdate();
    void GridMove(double dx, double dy, double dz);
    void GridScale(double dx, double dy, double dz);
    void GridResize(double dx, double dy, double dz);
    void GridRotate(double ax, double ay, double az);

    // ---- network
    std::string playerName() const;
    std::string playerGuid() const;
    void setPlayerGuid(const std::string& guid);
    bool multiPlayerSend() const { return multiPlayerSend_; }
    void setMultiPlayerSend(bool on);

    // ---- network state: the record other players receive, and applying theirs
    js::ScriptObject& netMembers() override { return *this; }
    bool resetCollision() override
    {
        ResetCollision();
        return true;
    }
    bool clearNetNames() override
    {
        clearNames();
        return true;
    }
    std::optional<codec::AmfObject> getObjForMultiPlayer(bool full = false);
    void setObjForMultiPlayer(const codec::AmfObject& state, bool force = false);

    // physics::Skin: the body moves the container itself.
    void applyPose(const physics::Pose& pose) override;

    // Fields scripts, the engine and subclasses read and write directly.
    std::shared_ptr<scene3d::Geometry> geometry;
    // The script's `geometry`: null while there is none.
    GeometryView* geometryView();
    js::Value xmlNode;
    js::Value onSpawnClass;
    double mass = 1.0;
    bool isStatic = false;
    bool gizmoEnabled = false;
    CollisionHits hits;
    scene3d::Node gridObject;
    double gScaleX = 1, gScaleY = 1, gScaleZ = 1, gWidth = 0, gHeight = 0, gDepth = 0;
    double moveFactor = 0.0;
    std::string originalGuid;
    std::string playerGuidOwn;
    std::string playerNameOwn;
    std::string originalPlayerGuid;
    std::string effectedByPlayerGuid;
    bool isDirty = false;
    bool isDeleted = false;
    bool multiPlayerReceive = false;
    bool multiPlayerInstance = false;
    bool originalMultiPlayerInstance = false;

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
    TorvaneEngine* engine() const;
    bool engineRunning() const;
    // The container moved, turned or scaled without a body of its own: the bodies of the
    // objects drawn under it stand where they are drawn again.
    virtual void membersMoved();

    // For subclasses that enter and leave the scene their own way: whether the engine's view
    // holds this container, and showing it there or taking it out.
    bool inScene() const;
    void showInScene();
    void hideFromScene();

private:
    void onContact(physics::Collider& other);
    double grid() const;

    std::optional<int> id_;
    std::optional<std::string> level_;
    std::string guid_;
    bool collision_ = false;
    bool collisionFlag_ = false;
    double friction_ = 0.9;
    double restitution_ = 0.0;
    glm::vec3 rotationCache_{0.0f};
    bool multiPlayerSend_ = false;
    std::shared_ptr<physics::RigidBody> body_;
    std::shared_ptr<GeometryView> geometryView_;
};

}  // namespace torvane
