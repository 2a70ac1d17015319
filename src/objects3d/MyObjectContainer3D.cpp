/*
 * Implements a scene container that may own a physics body. While body_ exists, the body holds the
 * position and rotation, so setters write to it; without one they change the scene node and call
 * membersMoved to bring bodies along. setBody connects a body to this object, and RemoveRigidBody
 * copies its pose back into the node before letting go. Init puts the body into the world when
 * collision is on and the level is current, and clean removes the body first and then the
 * children.
 */
#include "objects3d/BodyPlacement.hpp"
#include "objects3d/MyObjectContainer3D.hpp"

#include "objects3d/GeometryView.hpp"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "platform/js/Callable.hpp"
#include "objects3d/ScenePhysics.hpp"

namespace torvane {
namespace {

using scene3d::Dimension;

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
    // The empty name marks operations this class does not handle: has answers false for them and
    // call ignores them.
    default: return "";
    }
}

}  // namespace

MyObjectContainer3D::MyObjectContainer3D() : SceneObject3D(*this, Kind::Container) {}

MyObjectContainer3D::~MyObjectContainer3D()
{
    // The body is shared and may outlive this object, so its handlers and its skin and user
    // pointers are cleared. The pose is not copied back, since the node is going too.
    if (body_) {
        body_->removeFromWorld();
        body_->clearHandlers();
        body_->setSkin(nullptr);
        body_->setUser(nullptr);
    }
}

bool MyObjectContainer3D::inScene() const
{
    TorvaneEngine* e = engine();
    return e && e->services().view && e->services().view->sceneHolds(*this);
}

void MyObjectContainer3D::showInScene()
{
    TorvaneEngine* e = engine();
    // Stays null while no shared pointer owns the object, for example during construction; nothing
    // is shown then.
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

void MyObjectContainer3D::addChild(const GameObjectPtr& child)
{
    if (auto node = std::dynamic_pointer_cast<scene3d::Node>(child)) {
        Node::addChild(node);
        // Runs after the child is attached, because its place in the scene now depends on this
        // parent. A child that is not a scene node is ignored.
        BodyPlacement::followAll(*node);
    }
}

void MyObjectContainer3D::membersMoved() { BodyPlacement::followAll(*this); }

// ---------------------------------------------------------------- life

void MyObjectContainer3D::Init()
{
    if (collision_ && engineRunning()) {
        AddRigidBody();
    }
    // Tests body_ itself and not the step above, so a body attached earlier through setBody enters
    // the world here too.
    if (TorvaneEngine* e = engine(); body_ && collision_ && e && e->IsAtCurrentLevel(*this)) {
        body_->addToWorld();
    }
    if (onSpawnClass.isObject()) {
        const js::Value spawn = onSpawnClass;
        // Cleared before the call, so the spawn event fires once even if its handler leads back
        // into Init. The local copy keeps the value for the call.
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
    // With dispose false the geometry and the node survive, so the container can be filled again.
    if (dispose) {
        geometry.reset();
        Node::dispose();
    }
}

void MyObjectContainer3D::clearNames()
{
    // An explicit stack replaces recursion, so deep trees do not use up the call stack. The
    // container's own name is cleared along with those below it.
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

void MyObjectContainer3D::placePosition(int axis, float v)
{
    if (body_) {
        // The whole vector is read and written back so that the other two axes keep their values.
        glm::vec3 p = body_->position();
        p[axis] = v;
        body_->setPosition(p);
        return;
    }
    glm::vec3 p = position();
    p[axis] = v;
    setPosition(p);
    membersMoved();
}

double MyObjectContainer3D::rotationAxis(int axis) const
{
    return body_ ? double(body_->rotation()[axis]) : double(rotation()[axis]);
}

void MyObjectContainer3D::placeRotation(int axis, float degrees)
{
    if (body_) {
        glm::vec3 r = body_->rotation();
        r[axis] = degrees;
        body_->setRotation(r);
        return;
    }
    glm::vec3 r = rotation();
    r[axis] = degrees;
    setRotation(r);
    membersMoved();
}

void MyObjectContainer3D::turnLocally(int axis, float degrees)
{
    const glm::vec3 current = body_->rotation();
    // Call this only while a body exists, as body_ is used without a test. The turn is the
    // difference from the present angle: a body turned only about y, going from 30 to 50, is
    // turned by 20. When other axes are turned as well, the resulting angles need not match the
    // requested one.
    const float delta = degrees - current[axis];
    // Turned about its own axis: the turn comes first, then the body's rotation.
    const glm::mat4 turned =
        scene3d::rotationMatrix(current) * glm::rotate(glm::mat4(1.0f), glm::radians(delta), unitAxis(axis));
    // Scale is read before the turn and written back after it, so turning leaves it as it was.
    const glm::vec3 scale = body_->scale();
    body_->setRotation(scene3d::eulerDegrees(glm::mat3(turned)));
    body_->setScale(scale);
}

void MyObjectContainer3D::scaled()
{
    if (!body_) {
        membersMoved();
    }
}

void MyObjectContainer3D::translated()
{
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
    // NaN says there is no such size, either because geometry is missing or because its shape
    // lacks that dimension.
    return std::numeric_limits<double>::quiet_NaN();
}

void MyObjectContainer3D::setSize(Dimension d, double value)
{
    // A dimension the shape does not have, or a value that is not finite, is ignored without an
    // error.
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
    // An unknown target or an offset that is not finite leaves the rotation alone, though isDirty
    // is already set.
    if (!node || !std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) {
        return;
    }
    // gridObject gets this node's transform first, so the turn is worked out from the present
    // pose.
    gridObject.setTransform(transform());
    const glm::vec3 turn = turnTowards(node->scenePosition(), offset, {useX, useY, useZ}, gridObject);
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
    // Changes the flags only. No body is created or removed here; Init and setBody read the flag
    // later.
    collision_ = on;
    collisionFlag_ = on;
}

void MyObjectContainer3D::setBody(std::shared_ptr<physics::RigidBody> body) { setBody(std::move(body), this, this); }

void MyObjectContainer3D::setBody(std::shared_ptr<physics::RigidBody> body, physics::Skin* skin, scene3d::Node* user)
{
    // The old body goes first, which also saves its pose in the node. Passing null therefore just
    // removes the body.
    RemoveRigidBody();
    if (!body) {
        return;
    }
    body_ = std::move(body);
    body_->setSkin(skin);
    body_->setUser(user);
    body_->setFriction(static_cast<float>(friction()));
    body_->setRestitution(static_cast<float>(restitution()));
    listenTo(*body_);
    TorvaneEngine* e = engine();
    if (ScenePhysics* physics = ScenePhysics::of(e)) {
        // Tracked even when it does not enter the world yet; that waits for collision and the
        // current level.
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
    // Handlers and back pointers go before removeFromWorld, so nothing raised by the removal
    // reaches this object.
    body_->clearHandlers();
    body_->setSkin(nullptr);
    body_->setUser(nullptr);
    body_->removeFromWorld();
    body_.reset();
}

void MyObjectContainer3D::applyPose(const physics::Pose& pose)
{
    // Writes the node alone; placePosition would send the pose back to the body.
    Node::setPosition(pose.position);
    Node::setRotation(pose.rotation);
}

physics::Collider* MyObjectContainer3D::collider() const { return body_.get(); }

// ---------------------------------------------------------------- class table

const js::ClassTable& MyObjectContainer3D::table()
{
    using C = MyObjectContainer3D;
    // Built once, on the first call. For scripts, clean without an argument means clean(true),
    // while a falsy argument such as 0 keeps the geometry and node.
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyObjectContainer3D");
        SceneObject3D::bind(b);
        b.property(
             "name", [](C& c) { return c.Node::name(); }, [](C& c, std::string v) { c.Node::setName(std::move(v)); })
            .readOnly("geometry", [](C& c) { return c.geometryView(); })
            .field("isStatic", &C::isStatic)
            // The project's attribute name for the same switch.
            .field("static", &C::isStatic)
            .property("collision", &C::collision, &C::setCollision)
            .readOnly("collisionFlag", &C::collisionFlag)
            .method("AddRigidBody", [](C& c) { c.AddRigidBody(); })
            .method("RemoveRigidBody", &C::RemoveRigidBody)
            .method("Init", [](C& c) { c.Init(); })
            .method("clean",
                    [](C& c, const js::CallArgs& args) { c.clean(args[0].isUndefined() || args[0].toBoolean()); })
            .method("EnableGizmo", &C::EnableGizmo);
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
        // Made on first request and kept, so scripts get the same view each time. It looks
        // geometry up on every use and so follows a replacement. The caller gets a plain pointer
        // that this container owns.
        geometryView_ = std::make_shared<GeometryView>([this] { return geometry.get(); }, nullptr);
    }
    return geometryView_.get();
}

}  // namespace torvane
