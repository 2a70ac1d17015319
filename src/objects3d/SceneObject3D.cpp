/*
 * Carries out the work meshes and 3D containers have in common on the node passed to the
 * constructor. Setters mark the object dirty, drop values that are not finite, then call the
 * virtual hooks through which each kind moves its node and body. Contacts arrive from the collider
 * through the handlers and are noted for scripts to query later. Grid editing starts from a
 * snapshot and feeds its results back through the same setters.
 */
#include "objects3d/SceneObject3D.hpp"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "objects3d/GridEditing.hpp"
#include "online/MyMultiPlayer.hpp"
#include "platform/physics/RigidBody.hpp"

namespace torvane {
namespace {

// Same order as the width, height and depth arrays in `GridResize`, which share one index.
constexpr scene3d::Dimension kSizes[3] = {scene3d::Dimension::Width, scene3d::Dimension::Height,
                                          scene3d::Dimension::Depth};

}  // namespace

SceneObject3D::SceneObject3D(scene3d::Node& node, Kind kind) : node_(node), kind_(kind)
{
    // Without an engine or an accelerometer the factor stays at 0.
    if (TorvaneEngine* e = engine(); e && e->accelerometer.isSupported()) {
        moveFactor = 10.0;
    }
}

SceneObject3D::~SceneObject3D() = default;

TorvaneEngine* SceneObject3D::engine() const { return TorvaneEngine::GetEngine(); }

bool SceneObject3D::engineRunning() const
{
    const TorvaneEngine* e = engine();
    return e && e->running();
}

// ---------------------------------------------------------------- GameObject

std::string SceneObject3D::textOf(std::string_view name) const
{
    const js::Value v = const_cast<SceneObject3D*>(this)->getProperty(name);
    // Null and undefined become empty text, not the words "null" or "undefined".
    return v.isNullish() ? std::string() : v.toString();
}

void SceneObject3D::setText(std::string_view name, const std::string& value) { setProperty(name, js::Value(value)); }

std::vector<GameObjectPtr> SceneObject3D::children() const
{
    std::vector<GameObjectPtr> out;
    for (const auto& child : node_.children()) {
        if (auto object = std::dynamic_pointer_cast<GameObject>(child)) {
            out.push_back(std::move(object));
        }
    }
    return out;
}

bool SceneObject3D::hasProperty(std::string_view name) const
{
    // Methods are members too, so they are ruled out here.
    return hasMember(name) && !classTable().hasMethod(name);
}

double SceneObject3D::getNumber(std::string_view name) const
{
    return const_cast<SceneObject3D*>(this)->getProperty(name).toNumber();
}

void SceneObject3D::setNumber(std::string_view name, double value) { setProperty(name, js::Value(value)); }

// ---------------------------------------------------------------- life

void SceneObject3D::Remove()
{
    isDirty = true;
    isDeleted = true;
    // Network: the removal goes out even when the object is released before the next tick.
    if (MyMultiPlayer* multiplayer = MyMultiPlayer::of(engine())) {
        multiplayer->objectRemoved(*this);
    }
    // An object that never got an id is not passed to the engine.
    if (TorvaneEngine* e = engine(); e && id_) {
        e->RemoveObject(*id_);
    }
}

void SceneObject3D::RemoveAllChildrens()
{
    while (node_.numChildren() > 0) {
        node_.removeChildAt(0);
    }
}

// ---------------------------------------------------------------- transform

void SceneObject3D::setPositionAxis(int axis, double v)
{
    isDirty = true;
    if (std::isfinite(v)) {
        placePosition(axis, static_cast<float>(v));
    }
}

double SceneObject3D::rotationAxis(int axis) const { return node_.rotation()[axis]; }

void SceneObject3D::setRotationAxis(int axis, double degrees)
{
    isDirty = true;
    if (!std::isfinite(degrees)) {
        return;
    }
    // The cache already holds the new angle when `placeRotation` runs. `setLocalRotation` does the
    // reverse: it stores the angle after `turnLocally`, which can thus still read the previous
    // one.
    rotationCache_[axis] = static_cast<float>(degrees);
    placeRotation(axis, static_cast<float>(degrees));
}

void SceneObject3D::setLocalRotation(int axis, double degrees)
{
    if (!hasCollisionBody()) {
        setRotationAxis(axis, degrees);
        return;
    }
    isDirty = true;
    if (!std::isfinite(degrees)) {
        return;
    }
    turnLocally(axis, static_cast<float>(degrees));
    rotationCache_[axis] = static_cast<float>(degrees);
}

double SceneObject3D::eulers(int axis) const
{
    // Going through the matrix loses whole turns: rotations of 370 and 10 degrees about one axis
    // read the same here, while `rotationAxis` returns the angle as the node holds it.
    return scene3d::eulerDegrees(glm::mat3(scene3d::rotationMatrix(node_.rotation())))[axis];
}

void SceneObject3D::setScaleAxis(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    glm::vec3 s = node_.scale();
    // A scale of 0 would flatten the matrix so that it has no inverse, and `turnTowards` inverts
    // the parent's.
    s[axis] = static_cast<float>(v == 0.0 ? epsilon : v);
    node_.setScale(s);
    scaled();
}

void SceneObject3D::translateAlong(int axis, double distance)
{
    isDirty = true;
    if (!std::isfinite(distance)) {
        return;
    }
    glm::vec3 along(0.0f);
    along[axis] = 1.0f;
    node_.translateLocal(along, static_cast<float>(distance));
    translated();
}

glm::vec3 SceneObject3D::turnTowards(const glm::vec3& target, const glm::dvec3& offset, const std::array<bool, 3>& use,
                                     scene3d::Node& aim) const
{
    // The target in this object's parent space, where its own position and angles live.
    glm::vec3 local = target;
    if (const scene3d::Node* parent = node_.parent()) {
        // With a parent merely shifted to (100, 0, 0), a target at (150, 0, 0) becomes (50, 0, 0).
        local = glm::vec3(glm::inverse(parent->sceneTransform()) * glm::vec4(local, 1.0f));
    }
    aim.lookAt(local);
    glm::vec3 turn;
    for (int i = 0; i < 3; ++i) {
        // If the aim gives 30 degrees and the offset is 90, the axis turns to 120 with its flag
        // set and to 90 without it.
        turn[i] = static_cast<float>(use[i] ? aim.rotation()[i] + offset[i] : offset[i]);
    }
    return turn;
}

// ---------------------------------------------------------------- collision surface

void SceneObject3D::setFriction(double v) { setSurface(friction_, v, &physics::RigidBody::setFriction); }

void SceneObject3D::setRestitution(double v) { setSurface(restitution_, v, &physics::RigidBody::setRestitution); }

void SceneObject3D::setSurface(double& stored, double v, void (physics::RigidBody::*apply)(float))
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    // The value is kept even when there is no body, so the getter still returns it.
    stored = v;
    if (physics::RigidBody* body = rigidBody()) {
        (body->*apply)(static_cast<float>(v));
    }
}

void SceneObject3D::listenTo(physics::Collider& collider)
{
    collider.setContactHandler([this](physics::Collider& other) { onContact(other); });
    collider.setRayHitHandler([this](const physics::RayHit& hit) {
        // A hit on something without an owning node leaves the last noted name in place.
        if (const scene3d::Node* other = hit.other ? CollisionHits::ownerOf(*hit.other) : nullptr) {
            hits.rayHitObject = other->name();
        }
    });
}

void SceneObject3D::onContact(physics::Collider& other)
{
    // An exception ends the handling of this contact only and does not reach the physics code that
    // called the handler. What was noted before it stays.
    try {
        const scene3d::Node* partner = CollisionHits::ownerOf(other);
        if (!partner) {
            return;
        }
        if (!CollisionHits::isMultiplayerInstance(node_)) {
            // The partner's own player comes first, then the player that last affected the
            // partner. Influence thus passes along a chain: a player touches a crate, the crate
            // touches a ball, and the ball carries that player's guid. If neither is known, the
            // earlier guid stays.
            if (std::string guid = CollisionHits::playerGuidOf(*partner); !guid.empty()) {
                effectedByPlayerGuid = std::move(guid);
            } else if (std::string by = CollisionHits::effectedByPlayerGuidOf(*partner); !by.empty()) {
                effectedByPlayerGuid = std::move(by);
            }
        }
        hits.mark(partner->name());
        // Called after the hit is marked, so an override can already find the partner among the
        // hits.
        contactNoted(*partner);
        isDirty = true;
    } catch (const std::exception& error) {
        spdlog::debug("{}", error.what());
    }
}

void SceneObject3D::ResetCollision()
{
    isDirty = true;
    hits.ResetCollision();
    effectedByPlayerGuid.clear();
}

void SceneObject3D::AddRayCast(double fromX, double fromY, double fromZ, double toX, double toY, double toZ)
{
    isDirty = true;
    // One bad coordinate drops the whole ray, since half a ray has no meaning.
    for (double v : {fromX, fromY, fromZ, toX, toY, toZ}) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    if (physics::Collider* c = collider()) {
        c->addRay(glm::vec3(fromX, fromY, fromZ), glm::vec3(toX, toY, toZ));
    }
}

void SceneObject3D::RemoveAllRays()
{
    if (physics::Collider* c = collider()) {
        c->removeAllRays();
    }
}

// ---------------------------------------------------------------- motion

void SceneObject3D::setMotion(BodyMotion::Quantity quantity, int axis, double v)
{
    isDirty = true;
    motion_.set(rigidBody(), quantity, axis, v);
}

void SceneObject3D::StopMotion()
{
    isDirty = true;
    // Only the live body's velocities are zeroed. Gravity is left alone, so the body may start to
    // fall again.
    if (physics::RigidBody* body = rigidBody()) {
        body->setLinearVelocity(glm::vec3(0.0f));
        body->setAngularVelocity(glm::vec3(0.0f));
    }
}

// ---------------------------------------------------------------- grid editing

double SceneObject3D::gridStep() const
{
    const TorvaneEngine* e = engine();
    return e && e->grid > 0 ? e->grid : gridRule().defaultStep;
}

// Call this before a series of grid steps. `GridScale` and `GridResize` add to the totals taken
// here, and without a fresh snapshot they would go on from those of the previous series.
void SceneObject3D::GridUpdate()
{
    gridObject.setTransform(node_.transform());
    gScaleX = node_.scaleX();
    gScaleY = node_.scaleY();
    gScaleZ = node_.scaleZ();
    gWidth = size(scene3d::Dimension::Width);
    gHeight = size(scene3d::Dimension::Height);
    gDepth = size(scene3d::Dimension::Depth);
}

void SceneObject3D::GridMove(double dx, double dy, double dz)
{
    // The result is an absolute position worked out from the snapshot node, so it is set and not
    // added.
    const glm::dvec3 at = GridEditing::move(gridObject, dx, dy, dz);
    for (int i = 0; i < 3; ++i) {
        setPositionAxis(i, at[i]);
    }
}

void SceneObject3D::GridRotate(double ax, double ay, double az)
{
    const glm::dvec3 angles = GridEditing::rotate(gridObject, ax, ay, az);
    for (int i = 0; i < 3; ++i) {
        setRotationAxis(i, angles[i]);
    }
}

void SceneObject3D::GridScale(double dx, double dy, double dz)
{
    double* scales[3] = {&gScaleX, &gScaleY, &gScaleZ};
    const double d[3] = {dx, dy, dz};
    const bool snap = gridRule().snapScale;
    for (int i = 0; i < 3; ++i) {
        // The total stays unrounded and only the value set is snapped, so small steps add up. With
        // a grid of 10 and a scale of 1, steps of 4 give totals of 1.04, 1.08 and 1.12, and scales
        // of 1, 1 and 1.1.
        if (snap) {
            *scales[i] += d[i] / 100.0;
            setScaleAxis(i, GridEditing::snapDown(*scales[i] * 100.0, gridStep()) / 100.0);
        } else {
            *scales[i] += d[i] * 0.01;
            setScaleAxis(i, *scales[i]);
        }
    }
}

void SceneObject3D::GridResize(double dw, double dh, double dd)
{
    // These totals also stay unrounded. A dimension the object lacks was read as NaN and remains
    // NaN through every addition.
    double* sizes[3] = {&gWidth, &gHeight, &gDepth};
    const double d[3] = {dw, dh, dd};
    const double step = gridStep();
    const double unit = gridRule().sizeUnit;
    for (int i = 0; i < 3; ++i) {
        *sizes[i] += d[i];
        // In whole grid steps of the unit: a mesh with the grid 5 takes multiples of 0.05.
        setSize(kSizes[i], GridEditing::snapDown(*sizes[i] * unit, step) / unit);
    }
}

// ---------------------------------------------------------------- network

const std::string* SceneObject3D::lentUp(std::string SceneObject3D::*own) const
{
    // Asked for on every contact: the object's own value is read without a cast.
    if (!(this->*own).empty()) {
        return &(this->*own);
    }
    // Parents of the other kind, plain nodes and parents with an empty field are passed over, not
    // treated as the end of the search.
    for (const scene3d::Node* at = node_.parent(); at; at = at->parent()) {
        const auto* object = dynamic_cast<const SceneObject3D*>(at);
        if (object && object->kind_ == kind_ && !(object->*own).empty()) {
            return &(object->*own);
        }
    }
    return nullptr;
}

std::string SceneObject3D::playerGuid() const
{
    // The pointer leads into this object or a parent, so the text is copied before returning.
    const std::string* guid = lentUp(&SceneObject3D::playerGuidOwn);
    return guid ? *guid : std::string();
}

std::string SceneObject3D::playerName() const
{
    const std::string* name = lentUp(&SceneObject3D::playerNameOwn);
    return name ? *name : std::string();
}

void SceneObject3D::setPlayerGuid(const std::string& guid)
{
    // Compared with the object's own guid only: a guid lent by a parent does not count. Setting an
    // empty one makes the object borrow from its parents again.
    if (guid != playerGuidOwn) {
        spdlog::debug("player guid for:{} has been changed to {}", playerName(), guid);
    }
    playerGuidOwn = guid;
}

void SceneObject3D::setMultiPlayerSend(bool on)
{
    isDirty = true;
    multiPlayerSend_ = on;
    // Registers under the guid held at this moment, so set the guid first. The flag is kept even
    // when the engine is not running and nothing gets registered.
    NetworkMembers::registerSend(*this, guid_, on);
}

std::optional<codec::AmfObject> SceneObject3D::getObjForMultiPlayer(bool full)
{
    return NetworkMembers::build(*this, full);
}

void SceneObject3D::setObjForMultiPlayer(const codec::AmfObject& state, bool force)
{
    NetworkMembers::apply(*this, state, force);
}

}  // namespace torvane
