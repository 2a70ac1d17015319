#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/GameObject.hpp"
#include "objects3d/BodyMotion.hpp"
#include "objects3d/CollisionHits.hpp"
#include "objects3d/NetworkMembers.hpp"
#include "online/NetworkObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/scene3d/Geometry.hpp"
#include "platform/scene3d/Node.hpp"

namespace torvane {

class TorvaneEngine;

namespace physics {
class Collider;
class RigidBody;
}  // namespace physics

// What meshes and 3D containers share, written once: identity and the engine's view of the
// object, the transform scripts set (each kind carries a change to its body its own way), the
// collision surface (friction, restitution, contacts, rays and hits), grid editing and the
// network state. It is no scene node itself: it works on the node the object is.
//
// Every script setter first marks the object dirty for the network (also when it then ignores
// the value) and ignores values that are not finite.
class SceneObject3D : public GameObject, public js::ScriptObject, public NetworkObject {
public:
    static constexpr double epsilon = 1e-8;  // what a scale of 0 becomes

    // Meshes take their player from meshes above them, containers from containers.
    enum class Kind { Mesh, Container };

    SceneObject3D(scene3d::Node& node, Kind kind);
    ~SceneObject3D() override;
    SceneObject3D(const SceneObject3D&) = delete;
    SceneObject3D& operator=(const SceneObject3D&) = delete;

    // ---- GameObject: what the engine reads and calls
    std::string_view className() const override { return classTable().name(); }
    std::optional<int> id() const override { return id_; }
    std::string name() const override { return node_.name(); }
    std::string guid() const override { return guid_; }
    std::optional<std::string> level() const override { return level_; }
    void setLevel(const std::string& level) override { level_ = level; }
    bool hasMember(std::string_view name) const override { return ScriptObject::hasMember(name); }
    std::string textOf(std::string_view name) const override;
    void setText(std::string_view name, const std::string& value) override;
    std::vector<GameObjectPtr> children() const override;
    bool canHoldChildren() const override { return true; }
    void detachFromParent() override { node_.removeFromParent(); }
    bool hasProperty(std::string_view name) const override;
    double getNumber(std::string_view name) const override;
    void setNumber(std::string_view name, double value) override;
    bool hasVisible() const override { return true; }
    void setVisible(bool visible) override { node_.setVisible(visible); }

    TorvaneEngine* engine() const;
    bool engineRunning() const;

    // ---- identity
    void setId(int id) { id_ = id; }
    void setGuid(const std::string& guid) { guid_ = guid; }

    // ---- life
    // Marks the object deleted, tells the other players and has the engine remove it.
    void Remove() override;
    void RemoveAllChildrens();
    // This object's name and every descendant's become "" (copies made for another player).
    virtual void clearNames() = 0;

    // ---- transform (degrees, display units)
    void setPositionAxis(int axis, double v);
    virtual double rotationAxis(int axis) const;
    void setRotationAxis(int axis, double degrees);
    // Turned about its own axis while a body carries it, else as `setRotationAxis`.
    void setLocalRotation(int axis, double degrees);
    double eulers(int axis) const;
    void setScaleAxis(int axis, double v);
    void translateAlong(int axis, double distance);
    // The size of that name, NaN where there is none.
    virtual double size(scene3d::Dimension d) const = 0;
    virtual void setSize(scene3d::Dimension d, double value) = 0;
    virtual void RotateTowards(const std::string& targetName, double rotationX, double rotationY, double rotationZ,
                               bool useX, bool useY, bool useZ, double step = 1) = 0;

    // ---- collision surface, contacts and rays
    bool collision() const { return collision_; }
    double friction() const { return friction_; }
    void setFriction(double v);
    double restitution() const { return restitution_; }
    void setRestitution(double v);
    // The live rigid body, null without one.
    virtual physics::RigidBody* rigidBody() const = 0;
    // What contacts and rays come from: the body, or a mesh's character.
    virtual physics::Collider* collider() const { return nullptr; }
    bool IsCollideObject(const std::optional<std::string>& name) { return hits.IsCollideObject(name); }
    void ResetCollision();
    std::optional<std::string> takeRayHitObject() { return hits.takeRayHitObject(); }
    void AddRayCast(double fromX, double fromY, double fromZ, double toX, double toY, double toZ);
    void RemoveAllRays();

    // ---- motion of the body (gravity in physics units per second squared, velocities in display
    // units and radians per second)
    double gravity(int axis) const { return motion_.get(rigidBody(), BodyMotion::Quantity::Gravity, axis); }
    void setGravity(int axis, double v) { setMotion(BodyMotion::Quantity::Gravity, axis, v); }
    double linearVelocity(int axis) const
    {
        return motion_.get(rigidBody(), BodyMotion::Quantity::LinearVelocity, axis);
    }
    void setLinearVelocity(int axis, double v) { setMotion(BodyMotion::Quantity::LinearVelocity, axis, v); }
    double angularVelocity(int axis) const
    {
        return motion_.get(rigidBody(), BodyMotion::Quantity::AngularVelocity, axis);
    }
    void setAngularVelocity(int axis, double v) { setMotion(BodyMotion::Quantity::AngularVelocity, axis, v); }
    void StopMotion();

    // ---- grid editing: steps of the gizmo (they also work while a game runs)
    void GridUpdate();
    void GridMove(double dx, double dy, double dz);
    void GridRotate(double ax, double ay, double az);
    void GridScale(double dx, double dy, double dz);
    void GridResize(double dw, double dh, double dd);

    // ---- network
    std::string playerGuid() const;
    std::string playerName() const;
    void setPlayerGuid(const std::string& guid);
    bool multiPlayerSend() const { return multiPlayerSend_; }
    void setMultiPlayerSend(bool on);
    // The state record other players receive, and applying theirs.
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

    // Fields scripts and the engine read and write directly.
    js::Value xmlNode;
    js::Value onSpawnClass;
    double mass = 1.0;
    double moveFactor = 0.0;
    CollisionHits hits;
    scene3d::Node gridObject;
    double gScaleX = 1, gScaleY = 1, gScaleZ = 1;
    double gWidth = 0, gHeight = 0, gDepth = 0;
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

    // The rows both class tables carry: identity, network state, transform, collision surface,
    // rays and hits, removal and grid steps.
    template <class C>
    static void bind(js::ClassBuilder<C>& b);
    // The motion rows; with `readMarksDirty` a read of the x velocity counts as a change.
    template <class C>
    static void bindMotion(js::ClassBuilder<C>& b, bool readMarksDirty);

protected:
    // How each kind carries a transform change: a mesh takes a place or turn itself and hands it
    // to its body; a container hands it to its body when it has one, else takes it itself. A
    // scale or a move along its own axes the node has already taken.
    virtual void placePosition(int axis, float v) = 0;
    virtual void placeRotation(int axis, float degrees) = 0;
    // Only called while a body carries the object.
    virtual void turnLocally(int axis, float degrees) = 0;
    virtual void scaled() = 0;
    virtual void translated() = 0;

    // How grid steps round: meshes resize in hundredths of the grid (5 by default) and scale
    // freely; containers resize in whole grid steps (1 by default) and scale in them too.
    struct GridRule {
        double defaultStep = 1.0;
        double sizeUnit = 1.0;
        bool snapScale = true;
    };
    virtual GridRule gridRule() const { return {}; }

    // `RotateTowards`: the turn that makes `aim` (standing where this object stands) face the
    // scene point, each axis with its offset added where its flag is set, else the offset alone.
    glm::vec3 turnTowards(const glm::vec3& target, const glm::dvec3& offset, const std::array<bool, 3>& use,
                          scene3d::Node& aim) const;

    // Hears the contacts and ray hits of a body or character this object owns; the collider
    // lives inside the object, so it outlives both handlers.
    void listenTo(physics::Collider& collider);
    // After a contact was noted on this object.
    virtual void contactNoted(const scene3d::Node& /*partner*/) {}

    scene3d::Node& node_;
    const Kind kind_;
    BodyMotion motion_{glm::dvec3(0.0, -10.0, 0.0), glm::dvec3(0.0), glm::dvec3(0.0), false};
    bool collision_ = false;
    glm::vec3 rotationCache_{0.0f};  // last rotations set, for a turn carried by a body

private:
    void onContact(physics::Collider& other);
    void setMotion(BodyMotion::Quantity quantity, int axis, double v);
    // Keeps a surface value and gives it to the live body.
    void setSurface(double& stored, double v, void (physics::RigidBody::*apply)(float));
    double gridStep() const;
    // This object's own value of the field, else the nearest parent's of the same kind; null when none has one.
    const std::string* lentUp(std::string SceneObject3D::*own) const;
    template <class C>
    static void bindTransform(js::ClassBuilder<C>& b);

    std::optional<int> id_;
    std::optional<std::string> level_;
    std::string guid_;
    double friction_ = 0.9;
    double restitution_ = 0.0;
    bool multiPlayerSend_ = false;
};

template <class C>
void SceneObject3D::bind(js::ClassBuilder<C>& b)
{
    using S = SceneObject3D;
    b.property(
         "id", [](C& c) { return c.id_.value_or(0); }, [](C& c, int v) { c.id_ = v; })
        .readOnly("level", [](C& c) { return c.level_ ? js::Value(*c.level_) : js::Value::null(); })
        .field("xmlNode", &S::xmlNode)
        .property(
            "guid", [](C& c) { return c.guid_; }, [](C& c, std::string v) { c.setGuid(v); })
        .field("originalGuid", &S::originalGuid)
        .property(
            "playerGuid", [](C& c) { return c.playerGuid(); }, [](C& c, std::string v) { c.setPlayerGuid(v); })
        .property(
            "playerName", [](C& c) { return c.playerName(); },
            [](C& c, std::string v) { c.playerNameOwn = std::move(v); })
        .field("originalPlayerGuid", &S::originalPlayerGuid)
        .field("effectedByPlayerGuid", &S::effectedByPlayerGuid)
        .property(
            "multiPlayerSend", [](C& c) { return c.multiPlayerSend(); }, [](C& c, bool v) { c.setMultiPlayerSend(v); })
        .field("multiPlayerReceive", &S::multiPlayerReceive)
        .field("multiPlayerInstance", &S::multiPlayerInstance)
        .field("originalMultiPlayerInstance", &S::originalMultiPlayerInstance)
        .field("isDirty", &S::isDirty)
        .field("isDeleted", &S::isDeleted)
        .field("onSpawnClass", &S::onSpawnClass)
        .field("mass", &S::mass)
        .field("moveFactor", &S::moveFactor)
        .property(
            "visible", [](C& c) { return c.node_.visible(); }, [](C& c, bool v) { c.node_.setVisible(v); })
        .property(
            "friction", [](C& c) { return c.friction(); }, [](C& c, double v) { c.setFriction(v); })
        .property(
            "restitution", [](C& c) { return c.restitution(); }, [](C& c, double v) { c.setRestitution(v); })
        .method("AddRayCast", [](C& c, double fx, double fy, double fz, double tx, double ty,
                                 double tz) { c.AddRayCast(fx, fy, fz, tx, ty, tz); })
        .method("RemoveAllRays", [](C& c) { c.RemoveAllRays(); })
        .readOnly("rayHitObject",
                  [](C& c) {
                      const auto name = c.takeRayHitObject();
                      return name ? js::Value(*name) : js::Value::null();
                  })
        .method("IsCollideObject",
                [](C& c, const js::CallArgs& args) {
                    return c.IsCollideObject(args[0].isNullish() ? std::nullopt
                                                                 : std::optional<std::string>(args[0].toString()));
                })
        .method("ResetCollision", [](C& c) { c.ResetCollision(); })
        .method("RotateTowards",
                [](C& c, const js::CallArgs& a) {
                    c.RotateTowards(a[0].isNullish() ? std::string() : a[0].toString(), a[1].toNumber(),
                                    a[2].toNumber(), a[3].toNumber(), a[4].toBoolean(), a[5].toBoolean(),
                                    a[6].toBoolean(), a[7].toNumber());
                })
        .method("Remove", [](C& c) { c.Remove(); })
        .method("RemoveAllChildrens", [](C& c) { c.RemoveAllChildrens(); })
        .method("clearNames", [](C& c) { c.clearNames(); })
        .method("GridUpdate", [](C& c) { c.GridUpdate(); })
        .method("GridMove", [](C& c, double x, double y, double z) { c.GridMove(x, y, z); })
        .method("GridRotate", [](C& c, double x, double y, double z) { c.GridRotate(x, y, z); })
        .method("GridScale", [](C& c, double x, double y, double z) { c.GridScale(x, y, z); })
        .method("GridResize", [](C& c, double x, double y, double z) { c.GridResize(x, y, z); });
    NetworkMembers::bind(b);
    bindTransform(b);
}

template <class C>
void SceneObject3D::bindTransform(js::ClassBuilder<C>& b)
{
    static constexpr const char* axes[3] = {"X", "Y", "Z"};
    static constexpr const char* sizes[3] = {"width", "height", "depth"};
    static constexpr scene3d::Dimension dimensions[3] = {scene3d::Dimension::Width, scene3d::Dimension::Height,
                                                         scene3d::Dimension::Depth};
    for (int i = 0; i < 3; ++i) {
        const std::string a = axes[i];
        const std::string lower(1, static_cast<char>('x' + i));
        b.property(
            lower, [i](C& c) { return double(c.node_.position()[i]); },
            [i](C& c, double v) { c.setPositionAxis(i, v); });
        b.property(
            "rotation" + a, [i](C& c) { return c.rotationAxis(i); }, [i](C& c, double v) { c.setRotationAxis(i, v); });
        b.property(
            "localRotation" + a, [i](C& c) { return c.rotationAxis(i); },
            [i](C& c, double v) { c.setLocalRotation(i, v); });
        b.property(
            "eulers" + a, [i](C& c) { return c.eulers(i); }, [i](C& c, double v) { c.setRotationAxis(i, v); });
        b.property(
            "scale" + a, [i](C& c) { return double(c.node_.scale()[i]); },
            [i](C& c, double v) { c.setScaleAxis(i, v); });
        b.writeOnly("translate" + a, [i](C& c, double v) { c.translateAlong(i, v); });
        const scene3d::Dimension d = dimensions[i];
        b.property(
            sizes[i], [d](C& c) { return c.size(d); }, [d](C& c, double v) { c.setSize(d, v); });
    }
}

template <class C>
void SceneObject3D::bindMotion(js::ClassBuilder<C>& b, bool readMarksDirty)
{
    static constexpr const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const std::string a = axes[i];
        b.property(
            "gravity" + a, [i](C& c) { return c.gravity(i); }, [i](C& c, double v) { c.setGravity(i, v); });
        b.property(
            "linearVelocity" + a,
            [i, readMarksDirty](C& c) {
                if (i == 0 && readMarksDirty) {
                    c.isDirty = true;
                }
                return c.linearVelocity(i);
            },
            [i](C& c, double v) { c.setLinearVelocity(i, v); });
        b.property(
            "angularVelocity" + a, [i](C& c) { return c.angularVelocity(i); },
            [i](C& c, double v) { c.setAngularVelocity(i, v); });
    }
    b.method("StopMotion", [](C& c) { c.StopMotion(); });
}

}  // namespace torvane
