#include "objects3d/BodyPlacement.hpp"
#include "objects3d/MyObjectContainer3D.hpp"

#include "objects3d/GeometryView.hpp"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "platform/js/Callable.hpp"
#include "objects3d/GridEditing.hpp"
#include "objects3d/NetworkMembers.hpp"
#include "objects3d/ScenePhysics.hpp"
#include "online/MyMultiPlayer.hpp"

namespace torvane {
namespace {

using scene3d::Dimension;

constexpr Dimension kSizes[3] = {Dimension::Width, Dimension::Height, Dimension::Depth};

glm::vec3 unitAxis(int axis)
{
    glm::vec3 v(0.0f);
    v[axis] = 1.0f;
    return v;
}


const char* operationName(Operation op)
{
    switch (op) {
    case Operation::Init: return "Init";
    case Operation::Remove: return "Remove";
    case Operation::clean: return "clean";
    default: return "";
    }
}

}  // namespace

MyObjectContainer3D::MyObjectContainer3D()
{
    if (TorvaneEngine* e = engine(); e && e->accelerometer.isSupported()) {
        moveFactor = 10.0;
    }
}

MyObjectContainer3D::~MyObjectContainer3D()
{
    if (body_) {
        body_->removeFromWorld();
        body_->clearHandlers();
        body_->setSkin(nullptr);
        body_->setUser(nullptr);
    }
}

TorvaneEngine* MyObjectContainer3D::engine() const { return TorvaneEngine::GetEngine(); }

bool MyObjectContainer3D::engineRunning() const
{
    const TorvaneEngine* e = engine();
    return e && e->running();
}

bool MyObjectContainer3D::inScene() const
{
    TorvaneEngine* e = engine();
    return e && e->services().view && e->services().view->sceneHolds(*this);
}

void MyObjectContainer3D::showInScene()
{
    TorvaneEngine* e = engine();
    auto self = std::dynamic_pointer_cast<GameObject>(weak_from_this().lock());
    if (e && e->services().view && self) {
        e->services().view->addToScene(self);
    }
}

void MyObjectContainer3D::hideFromScene()
{
    if (TorvaneEngine* e = engine(); e && e->services().view) {
        e->services().view->removeFromScene(*this);
    }
}

// ---------------------------------------------------------------- GameObject

std::string MyObjectContainer3D::textOf(std::string_view name) const
{
    const js::Value v = const_cast<MyObjectContainer3D*>(this)->getProperty(name);
    return v.isNullish() ? std::string() : v.toString();
}

void MyObjectContainer3D::setText(std::string_view name, const std::string& value)
{
    setProperty(name, js::Value(value));
}

bool MyObjectContainer3D::has(Operation op) const
{
    const char* name = operationName(op);
    return *name && hasOperation(name);
}

void MyObjectContainer3D::call(Operation op)
{
    switch (op) {
    case Operation::Init: Init(); break;
    case Operation::Remove: Remove(); break;
    case Operation::clean: clean(); break;
    default: break;
    }
}

std::vector<GameObjectPtr> MyObjectContainer3D::children() const
{
    std::vector<GameObjectPtr> out;
    for (const auto& child : Node::children()) {
        if (auto object = std::dynamic_pointer_cast<GameObject>(child)) {
            out.push_back(std::move(object));
        }
    }
    return out;
}

void MyObjectContainer3D::addChild(const GameObjectPtr& child)
{
    if (auto node = std::dynamic_pointer_cast<scene3d::Node>(child)) {
        Node::addChild(node);
        BodyPlacement::followAll(*node);
    }
}

void MyObjectContainer3D::membersMoved() { BodyPlacement::followAll(*this); }

bool MyObjectContainer3D::hasProperty(std::string_view name) const
{
    return hasMember(name) && !classTable().hasMethod(name);
}

double MyObjectContainer3D::getNumber(std::string_view name) const
{
    return const_cast<MyObjectContainer3D*>(this)->getProperty(name).toNumber();
}

void MyObjectContainer3D::setNumber(std::string_view name, double value) { setProperty(name, js::Value(value)); }

// ---------------------------------------------------------------- life

void MyObjectContainer3D::Init()
{
    if (collision_ && engineRunning()) {
        AddRigidBody();
    }
    if (TorvaneEngine* e = engine(); body_ && collision_ && e && e->IsAtCurrentLevel(*this)) {
        body_->addToWorld();
    }
    if (onSpawnClass.isObject()) {
        const js::Value spawn = onSpawnClass;
        onSpawnClass = js::Value::null();
        if (js::Callable event = js::Callable::member(spawn, "event")) {
            event();
        }
    }
}

void MyObjectContainer3D::clean(bool dispose)
{
    RemoveRigidBody();
    RemoveAllChildrens();
    if (dispose) {
        geometry.reset();
        Node::dispose();
    }
}

void MyObjectContainer3D::Remove()
{
    isDirty = true;
    isDeleted = true;
    // Network: the removal goes out even when the object is released before the next tick.
    if (MyMultiPlayer* multiplayer = MyMultiPlayer::of(engine())) {
        multiplayer->objectRemoved(*this);
    }
    if (TorvaneEngine* e = engine(); e && id_) {
        e->RemoveObject(*id_);
    }
}

void MyObjectContainer3D::RemoveAllChildrens()
{
    while (numChildren() > 0) {
        removeChildAt(0);
    }
}

void MyObjectContainer3D::clearNames()
{
    std::vector<scene3d::Node*> pending{this};
    while (!pending.empty()) {
        scene3d::Node* at = pending.back();
        pending.pop_back();
        at->setName("");
        for (const auto& child : at->children()) {
            pending.push_back(child.get());
        }
    }
}

// ---------------------------------------------------------------- transform

void MyObjectContainer3D::setPositionAxis(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    if (body_) {
        glm::vec3 p = body_->position();
        p[axis] = static_cast<float>(v);
        body_->setPosition(p);
        return;
    }
    glm::vec3 p = position();
    p[axis] = static_cast<float>(v);
    setPosition(p);
    membersMoved();
}

double MyObjectContainer3D::rotationAxis(int axis) const
{
    return body_ ? double(body_->rotation()[axis]) : double(rotation()[axis]);
}

void MyObjectContainer3D::setRotationAxis(int axis, double degrees)
{
    isDirty = true;
    if (!std::isfinite(degrees)) {
        return;
    }
    const float value = static_cast<float>(degrees);
    rotationCache_[axis] = value;
    if (body_) {
        glm::vec3 r = body_->rotation();
        r[axis] = value;
        body_->setRotation(r);
        return;
    }
    glm::vec3 r = rotation();
    r[axis] = value;
    setRotation(r);
    membersMoved();
}

void MyObjectContainer3D::setLocalRotation(int axis, double degrees)
{
    if (!body_) {
        setRotationAxis(axis, degrees);
        return;
    }
    isDirty = true;
    if (!std::isfinite(degrees)) {
        return;
    }
    const glm::vec3 current = body_->rotation();
    const float delta = static_cast<float>(degrees) - current[axis];
    // Turned about its own axis: the turn comes first, then the body's rotation.
    const glm::mat4 turned = scene3d::rotationMatrix(current) * glm::rotate(glm::mat4(1.0f), glm::radians(delta), unitAxis(axis));
    const glm::vec3 scale = body_->scale();
    body_->setRotation(scene3d::eulerDegrees(glm::mat3(turned)));
    body_->setScale(scale);
    rotationCache_[axis] = static_cast<float>(degrees);
}

double MyObjectContainer3D::eulers(int axis) const
{
    return scene3d::eulerDegrees(glm::mat3(scene3d::rotationMatrix(rotation())))[axis];
}

void MyObjectContainer3D::setScaleAxis(int axis, double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    glm::vec3 s = scale();
    s[axis] = static_cast<float>(v == 0.0 ? epsilon : v);
    setScale(s);
    if (!body_) {
        membersMoved();
    }
}

void MyObjectContainer3D::translateAlong(int axis, double distance)
{
    translateLocal(unitAxis(axis), static_cast<float>(distance));
    if (!body_) {
        membersMoved();
    }
}

double MyObjectContainer3D::size(Dimension d) const
{
    if (geometry) {
        if (const auto v = geometry->dimension(d)) {
            return *v;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

void MyObjectContainer3D::setSize(Dimension d, double value)
{
    if (geometry && geometry->hasDimension(d) && std::isfinite(value)) {
        geometry->setDimension(d, static_cast<float>(value));
    }
}

void MyObjectContainer3D::RotateTowards(const std::string& targetName, double rotationX, double rotationY,
                                        double rotationZ, bool useX, bool useY, bool useZ, double /*step*/)
{
    isDirty = true;
    TorvaneEngine* e = engine();
    const GameObjectPtr target = e ? e->GetModelByName(targetName) : nullptr;
    const auto* node = dynamic_cast<const scene3d::Node*>(target.get());
    const glm::dvec3 offset(rotationX, rotationY, rotationZ);
    if (!node || !std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) {
        return;
    }
    glm::vec3 at = node->scenePosition();
    if (parent()) {
        at = glm::vec3(glm::inverse(parent()->sceneTransform()) * glm::vec4(at, 1.0f));
    }
    gridObject.setTransform(transform());
    gridObject.lookAt(at);
    const bool use[3] = {useX, useY, useZ};
    glm::vec3 turn;
    for (int i = 0; i < 3; ++i) {
        turn[i] = static_cast<float>(use[i] ? gridObject.rotation()[i] + offset[i] : offset[i]);
    }
    if (body_) {
        body_->setRotation(turn);
        rotationCache_ = turn;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        setRotationAxis(i, turn[i]);
    }
}

// ---------------------------------------------------------------- physics and hits

void MyObjectContainer3D::setCollision(bool on)
{
    isDirty = true;
    collision_ = on;
    collisionFlag_ = on;
}

void MyObjectContainer3D::setFriction(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    friction_ = v;
    if (body_) {
        body_->setFriction(static_cast<float>(v));
    }
}

void MyObjectContainer3D::setRestitution(double v)
{
    isDirty = true;
    if (!std::isfinite(v)) {
        return;
    }
    restitution_ = v;
    if (body_) {
        body_->setRestitution(static_cast<float>(v));
    }
}

void MyObjectContainer3D::setBody(std::shared_ptr<physics::RigidBody> body)
{
    setBody(std::move(body), this, this);
}

void MyObjectContainer3D::setBody(std::shared_ptr<physics::RigidBody> body, physics::Skin* skin, scene3d::Node* user)
{
    RemoveRigidBody();
    if (!body) {
        return;
    }
    body_ = std::move(body);
    body_->setSkin(skin);
    body_->setUser(user);
    body_->setFriction(static_cast<float>(friction_));
    body_->setRestitution(static_cast<float>(restitution_));
    // The container's handlers live inside its own body, so `this` outlives them.
    body_->setContactHandler([this](physics::Collider& other) { onContact(other); });
    body_->setRayHitHandler([this](const physics::RayHit& hit) {
        if (const scene3d::Node* other = hit.other ? CollisionHits::ownerOf(*hit.other) : nullptr) {
            hits.rayHitObject = other->name();
        }
    });
    TorvaneEngine* e = engine();
    if (ScenePhysics* physics = ScenePhysics::of(e)) {
        physics->track(body_);
    }
    if (collision_ && e && e->IsAtCurrentLevel(*this)) {
        body_->addToWorld();
    }
}

void MyObjectContainer3D::RemoveRigidBody()
{
    if (!body_) {
        return;
    }
    // Straight into the node: the pose physics left, and the scale the body carried.
    Node::setPosition(body_->position());
    Node::setRotation(body_->rotation());
    Node::setScale(body_->scale());
    body_->clearHandlers();
    body_->setSkin(nullptr);
    body_->setUser(nullptr);
    body_->removeFromWorld();
    body_.reset();
}

void MyObjectContainer3D::applyPose(const physics::Pose& pose)
{
    Node::setPosition(pose.position);
    Node::setRotation(pose.rotation);
}

void MyObjectContainer3D::onContact(physics::Collider& other)
{
    try {
        const scene3d::Node* partner = CollisionHits::ownerOf(other);
        if (!partner) {
            return;
        }
        if (!CollisionHits::isMultiplayerInstance(*this)) {
            if (std::string guid = CollisionHits::playerGuidOf(*partner); !guid.empty()) {
                effectedByPlayerGuid = std::move(guid);
            } else if (std::string by = CollisionHits::effectedByPlayerGuidOf(*partner); !by.empty()) {
                effectedByPlayerGuid = std::move(by);
            }
        }
        hits.mark(partner->name());
        isDirty = true;
    } catch (const std::exception& error) {
        spdlog::debug("{}", error.what());
    }
}

void MyObjectContainer3D::AddRayCast(double fromX, double fromY, double fromZ, double toX, double toY, double toZ)
{
    for (double v : {fromX, fromY, fromZ, toX, toY, toZ}) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    if (body_) {
        body_->addRay(glm::vec3(fromX, fromY, fromZ), glm::vec3(toX, toY, toZ));
    }
}

void MyObjectContainer3D::RemoveAllRays()
{
    if (body_) {
        body_->removeAllRays();
    }
}

void MyObjectContainer3D::ResetCollision()
{
    isDirty = true;
    hits.ResetCollision();
    effectedByPlayerGuid.clear();
}

// ---------------------------------------------------------------- editing

double MyObjectContainer3D::grid() const
{
    const TorvaneEngine* e = engine();
    return e && e->grid > 0 ? e->grid : 1.0;
}

void MyObjectContainer3D::GridUpdate()
{
    gridObject.setTransform(transform());
    gScaleX = scaleX();
    gScaleY = scaleY();
    gScaleZ = scaleZ();
    gWidth = size(Dimension::Width);
    gHeight = size(Dimension::Height);
    gDepth = size(Dimension::Depth);
}

void MyObjectContainer3D::GridMove(double dx, double dy, double dz)
{
    const glm::dvec3 at = GridEditing::move(gridObject, dx, dy, dz);
    for (int i = 0; i < 3; ++i) {
        setPositionAxis(i, at[i]);
    }
}

void MyObjectContainer3D::GridScale(double dx, double dy, double dz)
{
    double* accumulators[3] = {&gScaleX, &gScaleY, &gScaleZ};
    const double d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
        *accumulators[i] += d[i] / 100.0;
        setScaleAxis(i, GridEditing::snapDown(*accumulators[i] * 100.0, grid()) / 100.0);
    }
}

void MyObjectContainer3D::GridResize(double dx, double dy, double dz)
{
    double* accumulators[3] = {&gWidth, &gHeight, &gDepth};
    const double d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
        *accumulators[i] += d[i];
        setSize(kSizes[i], GridEditing::snapDown(*accumulators[i], grid()));
    }
}

void MyObjectContainer3D::GridRotate(double ax, double ay, double az)
{
    const glm::dvec3 angles = GridEditing::rotate(gridObject, ax, ay, az);
    for (int i = 0; i < 3; ++i) {
        setRotationAxis(i, angles[i]);
    }
}

// ---------------------------------------------------------------- network

std::string MyObjectContainer3D::playerName() const
{
    for (const scene3d::Node* at = this; at; at = at->parent()) {
        if (const auto* c = dynamic_cast<const MyObjectContainer3D*>(at); c && !c->playerNameOwn.empty()) {
            return c->playerNameOwn;
        }
    }
    return {};
}

std::string MyObjectContainer3D::playerGuid() const
{
    for (const scene3d::Node* at = this; at; at = at->parent()) {
        if (const auto* c = dynamic_cast<const MyObjectContainer3D*>(at); c && !c->playerGuidOwn.empty()) {
            return c->playerGuidOwn;
        }
    }
    return {};
}

void MyObjectContainer3D::setPlayerGuid(const std::string& guid)
{
    if (guid != playerGuidOwn) {
        spdlog::debug("player guid for:{} has been changed to {}", playerName(), guid);
    }
    playerGuidOwn = guid;
}

void MyObjectContainer3D::setMultiPlayerSend(bool on)
{
    isDirty = true;
    multiPlayerSend_ = on;
    NetworkMembers::registerSend(*this, guid_, on);
}

std::optional<codec::AmfObject> MyObjectContainer3D::getObjForMultiPlayer(bool full)
{
    return NetworkMembers::build(*this, full);
}

void MyObjectContainer3D::setObjForMultiPlayer(const codec::AmfObject& state, bool force)
{
    NetworkMembers::apply(*this, state, force);
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MyObjectContainer3D::table()
{
    using C = MyObjectContainer3D;
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyObjectContainer3D");
        b.property("id", [](C& c) { return c.id_.value_or(0); }, [](C& c, int v) { c.id_ = v; })
            .property("name", [](C& c) { return c.Node::name(); }, [](C& c, std::string v) { c.Node::setName(std::move(v)); })
            .readOnly("level", [](C& c) { return c.level_ ? js::Value(*c.level_) : js::Value::null(); })
            .field("xmlNode", &C::xmlNode)
            .readOnly("geometry", [](C& c) { return c.geometryView(); })
            .property("guid", [](C& c) { return c.guid_; }, &C::setGuid)
            .field("originalGuid", &C::originalGuid)
            .property("playerGuid", &C::playerGuid, &C::setPlayerGuid)
            .property("playerName", &C::playerName, [](C& c, std::string v) { c.playerNameOwn = std::move(v); })
            .field("originalPlayerGuid", &C::originalPlayerGuid)
            .field("effectedByPlayerGuid", &C::effectedByPlayerGuid)
            .property("multiPlayerSend", &C::multiPlayerSend, &C::setMultiPlayerSend)
            .field("multiPlayerReceive", &C::multiPlayerReceive)
            .field("multiPlayerInstance", &C::multiPlayerInstance)
            .field("originalMultiPlayerInstance", &C::originalMultiPlayerInstance)
            .field("isDirty", &C::isDirty)
            .field("isDeleted", &C::isDeleted)
            .field("onSpawnClass", &C::onSpawnClass)
            .field("mass", &C::mass)
            .field("isStatic", &C::isStatic)
            // The project's attribute name for the same switch.
            .field("static", &C::isStatic)
            .field("moveFactor", &C::moveFactor)
            .property("visible", [](C& c) { return c.Node::visible(); }, [](C& c, bool v) { c.Node::setVisible(v); })
            .property("collision", &C::collision, &C::setCollision)
            .readOnly("collisionFlag", &C::collisionFlag)
            .property("friction", &C::friction, &C::setFriction)
            .property("restitution", &C::restitution, &C::setRestitution)
            .method("AddRigidBody", [](C& c) { c.AddRigidBody(); })
            .method("RemoveRigidBody", &C::RemoveRigidBody)
            .method("AddRayCast", &C::AddRayCast)
            .method("RemoveAllRays", &C::RemoveAllRays)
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
            .method("ResetCollision", &C::ResetCollision)
            .method("RotateTowards",
                    [](C& c, const js::CallArgs& a) {
                        c.RotateTowards(a[0].isNullish() ? std::string() : a[0].toString(), a[1].toNumber(),
                                        a[2].toNumber(), a[3].toNumber(), a[4].toBoolean(), a[5].toBoolean(),
                                        a[6].toBoolean(), a[7].toNumber());
                    })
            .method("Init", [](C& c) { c.Init(); })
            .method("clean",
                    [](C& c, const js::CallArgs& args) { c.clean(args[0].isUndefined() || args[0].toBoolean()); })
            .method("Remove", &C::Remove)
            .method("RemoveAllChildrens", &C::RemoveAllChildrens)
            .method("clearNames", &C::clearNames)
            .method("EnableGizmo", &C::EnableGizmo)
            .method("GridUpdate", &C::GridUpdate)
            .method("GridMove", &C::GridMove)
            .method("GridScale", &C::GridScale)
            .method("GridResize", &C::GridResize)
            .method("GridRotate", &C::GridRotate);
        NetworkMembers::bind(b);
        static constexpr const char* axes[3] = {"X", "Y", "Z"};
        static constexpr const char* sizes[3] = {"width", "height", "depth"};
        for (int i = 0; i < 3; ++i) {
            const std::string a = axes[i];
            const std::string lower(1, static_cast<char>('x' + i));
            b.property(lower, [i](C& c) { return double(c.position()[i]); },
                       [i](C& c, double v) { c.setPositionAxis(i, v); });
            b.property("rotation" + a, [i](C& c) { return c.rotationAxis(i); },
                       [i](C& c, double v) { c.setRotationAxis(i, v); });
            b.property("localRotation" + a, [i](C& c) { return c.rotationAxis(i); },
                       [i](C& c, double v) { c.setLocalRotation(i, v); });
            b.property("eulers" + a, [i](C& c) { return c.eulers(i); }, [i](C& c, double v) { c.setRotationAxis(i, v); });
            b.property("scale" + a, [i](C& c) { return double(c.scale()[i]); },
                       [i](C& c, double v) { c.setScaleAxis(i, v); });
            b.writeOnly("translate" + a, [i](C& c, double v) { c.translateAlong(i, v); });
            const Dimension d = kSizes[i];
            b.property(sizes[i], [d](C& c) { return c.size(d); }, [d](C& c, double v) { c.setSize(d, v); });
        }
        return b.build();
    }();
    return t;
}

GeometryView* MyObjectContainer3D::geometryView()
{
    if (!geometry) {
        return nullptr;
    }
    if (!geometryView_) {
        geometryView_ = std::make_shared<GeometryView>([this] { return geometry.get(); }, nullptr);
    }
    return geometryView_.get();
}

}  // namespace torvane
