#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "objects3d/BodyShape.hpp"
#include "objects3d/MeshPlayState.hpp"
#include "objects3d/MeshVertexEdits.hpp"
#include "objects3d/SceneObject3D.hpp"
#include "platform/js/Callable.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "scene/SurfaceShadows.hpp"

namespace torvane {

class GeometryView;
class MeshAnimator;
class MeshBody;
class MeshCharacter;
class ModelLoader;
class MyVertex;
class TorvaneEngine;
class ScenePhysics;

namespace physics {
class Collider;
class RigidBody;
class Shape;
}  // namespace physics

namespace scene3d {
class SkeletonAnimationState;
}

// Base of every script-visible mesh object: a scene mesh that game scripts drive by name
// (pivot offset, sizes, material by name, UV, transparency, shadows, pointer events, body or
// character), with what it shares with 3D containers in `SceneObject3D`. The engine sees it as
// a GameObject, scripts through its class table.
//
// Every script setter first marks the object dirty for the network (also when it then ignores
// the value), ignores values that are not finite, and keeps what `Init` applies again in a
// field of its own.
class MyMesh : public scene3d::Mesh, public SceneObject3D {
public:
    static constexpr double minShownAlpha = 0.4;
    static constexpr int maxSegments = 64;

    // Null geometry: a new empty one.
    explicit MyMesh(std::shared_ptr<scene3d::Geometry> geometry = nullptr,
                    std::shared_ptr<scene3d::Material> material = nullptr);
    ~MyMesh() override;

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // ---- GameObject: what the engine reads and calls
    using SceneObject3D::children;
    using SceneObject3D::name;
    using SceneObject3D::setVisible;
    void invoke(std::string_view method) override;
    bool has(Operation op) const override;
    void call(Operation op) override;
    void addChild(const GameObjectPtr& child) override;
    // A child joining a body's mesh has the body built again.
    void addChildNode(const std::shared_ptr<scene3d::Node>& child);
    bool hasCollisionBody() const override { return body_ != nullptr; }
    std::optional<ScaledExtents> scaledExtents() const override;

    // ---- identity
    void setName(const std::string& name);

    // ---- transform
    double x() const { return Node::x(); }
    double y() const { return Node::y(); }
    double z() const { return Node::z(); }
    void setX(double v) { setPositionAxis(0, v); }
    void setY(double v) { setPositionAxis(1, v); }
    void setZ(double v) { setPositionAxis(2, v); }
    double rotationX() const { return Node::rotationX(); }
    double rotationY() const { return Node::rotationY(); }
    double rotationZ() const { return Node::rotationZ(); }
    void setRotationX(double degrees) { setRotationAxis(0, degrees); }
    void setRotationY(double degrees) { setRotationAxis(1, degrees); }
    void setRotationZ(double degrees) { setRotationAxis(2, degrees); }
    double scaleX() const { return Node::scaleX(); }
    double scaleY() const { return Node::scaleY(); }
    double scaleZ() const { return Node::scaleZ(); }
    void setScaleX(double v) { setScaleAxis(0, v); }
    void setScaleY(double v) { setScaleAxis(1, v); }
    void setScaleZ(double v) { setScaleAxis(2, v); }

    // Pivot offset: already moved into the geometry's vertices.
    double axisOffset(int axis) const { return axis_[axis]; }
    void setAxisOffset(int axis, double value);
    glm::vec3 GetAxis() const { return axis_; }

    // Sizes act on the geometries that have a parameter of that name.
    double size(scene3d::Dimension d) const override;
    void setSize(scene3d::Dimension d, double value) override;
    // The script's `geometry`: the parameters of this mesh's geometry by their names.
    GeometryView* geometryView();
    double segments(scene3d::Dimension d) const;
    virtual void setSegments(scene3d::Dimension d, double value);
    // Hand-set bounds on one axis, -value/2 to value/2, until `UpdateBounds`.
    void setBoundsSize(int axis, double value);
    scene3d::Bounds bounds() const override;
    virtual void UpdateBounds();

    // ---- material and display
    const std::string& texture() const { return textureName_; }
    void setTexture(const std::string& name);
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    double scaleU() const { return scaleU_; }
    double scaleV() const { return scaleV_; }
    void setScaleU(double v) { setUvScale(0, v); }
    void setScaleV(double v) { setUvScale(1, v); }
    double offsetU() const { return offsetU_; }
    double offsetV() const { return offsetV_; }
    void setOffsetU(double v) { setUvOffset(0, v); }
    void setOffsetV(double v) { setUvOffset(1, v); }
    void setInvert(bool on);
    void setBothSides(bool on);
    void setAutoBothSides(bool on);
    bool smooth() const { return smooth_; }
    void setSmooth(bool on);
    const std::string& lightPickerNames() const { return lightPicker_; }
    const std::optional<bool>& bothSides() const { return bothSides_; }
    void setLightPicker(const std::string& names);
    const std::string& shadowType() const { return shadowType_; }
    // Normalised by the engine's shadow rule; with a lit material the material takes the shadow
    // method of that type on its first picked light.
    void setShadowType(const std::string& type);
    double shadowDistance() const { return shadows_.distance(); }
    // Nothing without a shadow method; a positive coverage wraps it in a near-shadow wrapper.
    void setShadowDistance(const js::Value& distance);
    // The near-shadow wrapper when there is one, else the shadow method.
    std::shared_ptr<scene3d::ShadowMapMethod> GetShadowMapMethod() const { return shadows_.GetShadowMapMethod(); }
    // The first light the material's picker picks; null without one.
    std::shared_ptr<scene3d::Light> effectedByLight() const;
    std::optional<bool> castShadowsEnable() const { return castShadowsEnable_; }
    void setCastShadowsEnable(std::optional<bool> on);
    // The cast-shadows rule: whether an object with the default setting casts shadows.
    static bool castsShadowsByDefault(const scene3d::Node& object);

    // ---- life
    void Init() override;
    void Play() override { play_.Play(); }
    void Pause() override { play_.Pause(); }
    void Stop() override { play_.Stop(); }
    void clean() override;
    void dispose() override { clean(); }
    // Makes the object pickable by the pointer; in edit mode a click on it attaches the gizmo.
    void EnableGizmo();
    void clearNames() override;

    // ---- script events and animation: see MeshPlayState
    void AddEventListener(const std::string& eventType, const js::Value& eventClass, bool repeat = true)
    {
        play_.AddEventListener(eventType, eventClass, repeat);
    }
    std::size_t eventCount() const { return play_.eventCount(); }
    void setPlayAnimation(const std::string& name) { play_.setPlayAnimation(name); }
    void OnLoadAnimationComplete(const std::shared_ptr<scene3d::SkeletonAnimationState>& state)
    {
        play_.OnLoadAnimationComplete(state);
    }
    void setAnimationSpeed(double speed) { play_.setAnimationSpeed(speed); }
    void StopAnimation() { play_.StopAnimation(); }
    const std::shared_ptr<MeshAnimator>& meshAnimator() const { return meshAnimator_; }
    void setMeshAnimator(std::shared_ptr<MeshAnimator> animator) { meshAnimator_ = std::move(animator); }

    // ---- physics seam: the body or character the physics binding gives this object
    MeshBody* body() const { return body_.get(); }
    // The primitive's own collision shape at the present scale; none for other meshes, which
    // take the common box from their bounds.
    virtual std::optional<BodyShape> baseShape() const { return std::nullopt; }
    void setBody(std::shared_ptr<MeshBody> body) { body_ = std::move(body); }

    // ================================================================ physics
    // The rigid body or character of the object, its contacts, rays, forces and turning.
    // Bodies and characters are made only while the engine runs and has its physics world.
    static constexpr double maxRigedSize = BodyShape::maxRigedSize;

    void setCollision(bool on);
    // The value last given to `collision`, null when never given.
    const js::Value& collisionFlag() const { return collisionFlag_; }
    bool isStatic() const { return isStatic_; }
    void setStatic(bool on);
    bool polygonCollision() const { return polygonCollision_; }
    void setPolygonCollision(bool on);
    bool subModelCollision() const { return subModelCollision_; }
    void setSubModelCollision(bool on);

    virtual void AddRigidBody();
    void RemoveRigidBody();
    void SetCollisionFlags();
    // The live rigid body, null without one (also for a character).
    physics::RigidBody* rigidBody() const override;
    // The body or the character's ghost: what contacts and rays come from.
    physics::Collider* collider() const override;
    // `Init` gives a body the stored gravity and velocities again.
    void applyStoredMotion(physics::RigidBody& body) const;

    // Towards the named target, else along the local vector turned with the object, else along
    // (x, y, z); normalised and times `power`.
    void ApplyCenteralImpulse(double x, double y, double z, double localX, double localY, double localZ, double power,
                              bool useLocal, const std::string& targetName = {});
    void ApplyCenteralForce(double x, double y, double z, double localX, double localY, double localZ, double power,
                            bool useLocal, const std::string& targetName = {});
    double speed(int axis) const;
    // Heading of the last movement in the X-Z plane, degrees from +Z towards +X.
    double speedYAngle();
    // Turns to face the named object; each axis adds its rotation when its flag is set, else
    // takes the rotation alone. `step` is accepted for the project's sake and not used.
    void RotateTowards(const std::string& targetName, double rotationX, double rotationY, double rotationZ, bool useX,
                       bool useY, bool useZ, double step = 1) override;

    // ---- character
    bool charictar() const;
    void setCharictar(bool on);
    const std::string& collisionShape() const { return collisionShape_; }
    void setCollisionShape(const std::string& shape);
    double walk() const { return walk_; }
    void setWalk(double v);
    double strafe() const { return strafe_; }
    void setStrafe(double v);
    double jump() const { return jump_; }
    void setJump(double v);

    // Plain fields (with `mass`): they mark nothing dirty and act when a body or character is next made.
    bool collisonAxis = true;
    // Explicit collision extents; unset, 0 or less takes the bounds.
    std::optional<double> collisionWidth, collisionHeight, collisionDepth;
    double charictarHeightPadding = 50.0;

    // Fields scripts and the engine read and write directly.
    bool isDebugModel = false;
    bool autoCenter = false;
    js::Value parentModel;
    js::Value subModelNumber;
    // The loaded model a model object shows, or whose part it shows; null for other meshes.
    std::shared_ptr<ModelLoader> loader;
    // A loaded model and a part number inside it.
    bool isSubModelValid() const;
    std::string animationName;
    double animationSpeed = 1.0;
    bool updateAnimatonPosition = false;
    // ================================================================ editing
    // Grid steps of the gizmo (they also work while a game runs) and single-vertex edits, which
    // the project keeps and the generated code applies again before the attributes.
    using VertexEdit = MeshVertexEdits::Edit;

    void GirdApply();

    // The vertices nearest to a scene point, one handle per vertex (a cube corner has one per
    // face); empty when the object has no vertex.
    std::vector<std::shared_ptr<MyVertex>> GetNearstVertexList(const glm::vec3& point) const
    {
        return vertexEdits_.nearest(point);
    }
    // Carried by this object's transform and its parents' while they are meshes or model containers.
    glm::vec3 TransformVertex(const glm::vec3& v) const { return vertexEdits_.transform(v); }
    void VertexMove(const std::vector<std::shared_ptr<MyVertex>>& vertices, double dx, double dy, double dz)
    {
        vertexEdits_.move(vertices, dx, dy, dz);
    }
    void UpdateCustomVertexList() { vertexEdits_.applyKept(); }
    void UpdateVertexList() { vertexEdits_.refresh(); }
    MeshVertexEdits& vertexEdits() { return vertexEdits_; }

    // Drops what a loaded model put here: every child that is no script 3D object.
    void RemoveLoaderChildrens();
    // A plain mesh object over a copy of the geometry, children that are meshes cloned alike.
    std::shared_ptr<MyMesh> Clone() const;

    std::optional<std::vector<VertexEdit>> customVertexList;
    // Vertex editing: the gizmo may drag single vertices (models and sub-models say no).
    bool enableVertexGizmo = true;
    // Set once a vertex has been edited: sizes then change by scale.
    bool vertexDirty = false;

protected:
    // After a geometry regenerated its vertices: the pivot offset goes in again.
    void reapplyAxis();
    void setHandBounds(const scene3d::Bounds& b) { handBounds_ = b; }
    // Billboards keep the name they were registered under: a later rename stays their own.
    bool renameReachesRegistry_ = true;

    void placePosition(int axis, float v) override;
    void placeRotation(int axis, float degrees) override;
    void turnLocally(int axis, float degrees) override;
    void scaled() override;
    void translated() override;
    GridRule gridRule() const override { return {5.0, 100.0, false}; }
    // A static object registered under the partner's name learns of the contact too.
    void contactNoted(const scene3d::Node& partner) override;

private:
    std::shared_ptr<GeometryView> geometryView_;
    MeshPlayState play_{*this};
    MeshVertexEdits vertexEdits_{*this};

    void setUvScale(int axis, double v);
    void setUvOffset(int axis, double v);
    void applyUv();
    void applyAlpha();
    void applyCastShadows();

    std::string textureName_;
    double alpha_ = 1.0;
    bool alphaOwn_ = false;
    std::optional<bool> bothSides_;
    double scaleU_ = 1.0, scaleV_ = 1.0;
    double offsetU_ = 0.0, offsetV_ = 0.0;
    std::string lightPicker_;
    std::string shadowType_;
    SurfaceShadows shadows_;
    std::optional<bool> castShadowsEnable_;
    bool smooth_ = true;
    glm::vec3 axis_{0.0f};
    std::optional<double> sizes_[3];  // last width, height, depth set
    std::optional<scene3d::Bounds> handBounds_;
    std::shared_ptr<MeshAnimator> meshAnimator_;
    std::shared_ptr<MeshBody> body_;
    // What scripts were handed: wrappers do not own their objects, so the object keeps them.
    std::vector<std::shared_ptr<MyMesh>> clones_;
    // Edit-mode selection: where the press on the object was.
    glm::vec2 editPress_{0.0f};
    scene3d::PointerListenerId editDown_ = 0;

    // ---- physics
    void push(bool impulse, double x, double y, double z, double localX, double localY, double localZ, double power,
              bool useLocal, const std::string& targetName);
    void removeCharacter();
    // A switch of the collision shape's making.
    void setShapeSwitch(bool& flag, bool on);
    // Keeps a character input (marking the object dirty); the character to act on, null
    // without one or for a value that is not finite.
    MeshCharacter* characterInput(double& stored, double v);
    ScenePhysics* scenePhysics() const;
    float bodyMass() const;

    js::Value collisionFlag_ = js::Value::null();
    bool isStatic_ = false;
    bool polygonCollision_ = false;
    bool subModelCollision_ = false;
    std::optional<glm::vec3> oldAxis_;
    double velocityPitch_ = 0.0;
    std::string collisionShape_ = "Capsule";
    double walk_ = 0.0, strafe_ = 0.0, jump_ = 0.0;
};

}  // namespace torvane
