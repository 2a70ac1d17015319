/*
 * Drives the camera with one of five motion helpers, chosen by the controller type, and turns
 * pointer and key input into look and walk. The helpers exist side by side and are given the same
 * target, distance and angles where they use them, so switching type keeps these. First-person
 * mode is the one that listens to the pointer, and it can carry a character box whose position the
 * camera copies in each update. The camera passes its own position and rotation changes back here
 * by script name, and they are applied to the box. Reset builds the helpers anew.
 */
#include "scene/MyCameraController.hpp"

#include <cmath>
#include <exception>

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "objects3d/MyCube.hpp"
#include "overlay/MyJoystick.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

constexpr const char* kAxes[3] = {"x", "y", "z"};

std::shared_ptr<scene3d::Node> nodeOf(js::ScriptObject* object)
{
    auto* node = dynamic_cast<scene3d::Node*>(object);
    if (!node) {
        return nullptr;
    }
    try {
        return node->shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        return nullptr;  // an object nothing owns cannot be watched
    }
}

bool isVehicle(const scene3d::Node* node)
{
    auto* object = dynamic_cast<const GameObject*>(node);
    return object && object->className() == "MyVehicle";
}

}  // namespace

MyCameraController::MyCameraController(MyCamera& camera, Stage& stage, std::shared_ptr<PointerEvents> view,
                                       std::shared_ptr<PointerEvents> stagePointer)
    : camera_(camera), stage_(stage), view_(std::move(view)), stagePointer_(std::move(stagePointer))
{
    // Reset creates the motion helpers that the setters dereference without a check, so it has to
    // run before anything else uses this object.
    Reset();
}

MyCameraController::~MyCameraController()
{
    detachPointer();
    stage_.cancelTimeout(dragTimer_);
    stage_.cancelTimeout(lockTimer_);
    removeBox();
}

js::Value MyCameraController::get(std::string_view member) const
{
    return const_cast<MyCameraController*>(this)->getProperty(member);
}

void MyCameraController::set(std::string_view member, const js::Value& value) { setProperty(member, value); }

void MyCameraController::Reset()
{
    // The drag ends first, because its stored start angles would otherwise be written into the new
    // first-person helper on the next update.
    endDrag();
    walkSpeed = 5;
    strafeSpeed = 5;
    jumpSpeed = 6;
    heldFrames_ = 0;
    editSpeed_ = 5;
    characterSize_[0] = 80;
    characterSize_[1] = 40;
    characterSize_[2] = 80;
    enableLook = true;
    enableMove = true;
    collision_ = false;
    editMode = false;

    scene3d::Node* entity = &camera_;
    firstPerson_ = std::make_unique<FirstPersonController>(entity);
    firstPerson_->minTiltAngle = -80;
    firstPerson_->maxTiltAngle = 80;
    firstPerson_->steps = 2;
    hover_ = std::make_unique<HoverController>(entity);
    hover_->distance = 250;
    hover_->tiltAngle = 30;
    hover_->panAngle = 180;
    hover_->snap();
    follow_ = std::make_unique<FollowController>(entity);
    lookAt_ = std::make_unique<LookAtController>(entity);
    spring_ = std::make_unique<SpringController>(entity);
    spring_->damping = 20;
    spring_->stiffness = 1;
    // current_ still points at a helper that was just destroyed, so it is moved to the
    // replacement. The kind itself survives a Reset.
    switch (kind_) {
    case Kind::FirstPerson: current_ = firstPerson_.get(); break;
    case Kind::Hover: current_ = hover_.get(); break;
    case Kind::Follow: current_ = follow_.get(); break;
    case Kind::LookAt: current_ = lookAt_.get(); break;
    case Kind::Spring: current_ = spring_.get(); break;
    case Kind::None: current_ = nullptr; break;
    }

    // Null means that no script has chosen a value, even though the spring already runs with 20
    // and 1. setLookAtObject relies on this to decide whether it may stiffen the spring for a
    // vehicle.
    stiffness_ = js::Value::null();
    damping_ = js::Value::null();
    setMouseLock(false);
    lookByMovement_ = false;
    removeBox();
}

void MyCameraController::update()
{
    try {
        switch (kind_) {
        case Kind::FirstPerson: firstPersonUpdate(); break;
        case Kind::Hover: hoverUpdate(); break;
        case Kind::Follow: followUpdate(); break;
        case Kind::LookAt: lookAtUpdate(); break;
        case Kind::Spring: springUpdate(); break;
        case Kind::None: break;
        }
    } catch (const std::exception& e) {
        spdlog::debug("{}", e.what());
    }
}

// ---------------------------------------------------------------- type and target

void MyCameraController::setControllerType(const js::Value& type)
{
    const Kind previous = kind_;
    if (previous == Kind::FirstPerson) {
        detachPointer();
    }
    controllerType_ = type.isNullish() ? std::string() : type.toString();
    static const std::pair<const char*, Kind> kinds[] = {{"firstPerson", Kind::FirstPerson},
                                                         {"hover", Kind::Hover},
                                                         {"follow", Kind::Follow},
                                                         {"lookAt", Kind::LookAt},
                                                         {"spring", Kind::Spring}};
    // The match is exact, so "Hover" or an unknown word gives Kind::None and update does nothing,
    // while controllerType still reads back the assigned text.
    kind_ = Kind::None;
    current_ = nullptr;
    for (const auto& [typeName, kind] : kinds) {
        if (controllerType_ == typeName) {
            kind_ = kind;
        }
    }
    switch (kind_) {
    case Kind::FirstPerson: current_ = firstPerson_.get(); break;
    case Kind::Hover: current_ = hover_.get(); break;
    case Kind::Follow: current_ = follow_.get(); break;
    case Kind::LookAt: current_ = lookAt_.get(); break;
    case Kind::Spring: current_ = spring_.get(); break;
    case Kind::None: break;
    }
    if (kind_ == Kind::FirstPerson) {
        attachPointer();
    }
}

void MyCameraController::setLookAtObject(const js::Value& value)
{
    TorvaneEngine* engine = camera_.engine();
    std::shared_ptr<scene3d::Node> target;
    GameObjectPtr found;
    // A string is looked up by name in the engine; other values are taken as the object itself.
    // Null, an unknown name or an object that is not a node leaves the target null, and the
    // helpers are then handed that null.
    if (value.isString()) {
        if (engine) {
            found = engine->GetModelByName(value.toString());
            target = std::dynamic_pointer_cast<scene3d::Node>(found);
        }
    } else if (!value.isNullish()) {
        target = nodeOf(value.native());
    }
    // A vehicle is followed by its chassis part.
    if (auto* object = dynamic_cast<js::ScriptObject*>(target.get()); object && object->hasMember("lookAtObj")) {
        if (auto part = nodeOf(object->getProperty("lookAtObj").native())) {
            target = part;
        }
    }
    // The type is read at this moment, so a script has to set "spring" before lookAtObject for a
    // vehicle to get this treatment. The parent is tested too, because the part chosen above may
    // be a child of the vehicle.
    if (target && kind_ == Kind::Spring && engine && (isVehicle(target.get()) || isVehicle(target->parent()))) {
        // A spring behind a vehicle shakes with variable physics steps, and is too soft at 1.
        if (!engine->setup.physicsAutoSpeed()) {
            engine->setup.setPhysicsAutoSpeed(false);
        }
        // A stiffness chosen by the script wins. The 4 is stored like a script value, so it stays
        // until Reset or a new assignment, even if the next target is not a vehicle.
        if (stiffness_.isNullish()) {
            setStiffness(js::Value(4.0));
        }
    }
    // The four helpers that can watch an object get it whatever the current type is, so a later
    // change of type keeps the target.
    hover_->setLookAtObject(target);
    follow_->setLookAtObject(target);
    lookAt_->setLookAtObject(target);
    spring_->setLookAtObject(target);
}

void MyCameraController::setDistance(double d)
{
    if (std::isnan(d)) {
        return;
    }
    hover_->distance = d;
    follow_->distance = d;
    // One number becomes an offset equally far up and back: 250 gives (0, 250, -250). This
    // overwrites all three parts, so relativeX, relativeY and relativeZ have to be set after
    // distance.
    spring_->positionOffset = glm::vec3(0.0f, float(d), float(-d));
}

void MyCameraController::setRelative(int axis, double v)
{
    if (!std::isnan(v)) {
        spring_->positionOffset[axis] = float(v);
    }
}

void MyCameraController::setPanAngle(double degrees)
{
    if (std::isnan(degrees)) {
        return;
    }
    hover_->panAngle = degrees;
    follow_->panAngle = degrees;
    firstPerson_->panAngle = degrees;
}

void MyCameraController::setTiltAngle(double degrees)
{
    if (std::isnan(degrees)) {
        return;
    }
    hover_->tiltAngle = degrees;
    follow_->tiltAngle = degrees;
    firstPerson_->tiltAngle = degrees;
}

// ---------------------------------------------------------------- spring

void MyCameraController::setStiffness(const js::Value& v)
{
    stiffness_ = v;
    const double d = v.toNumber();
    if (!std::isnan(d)) {
        spring_->stiffness = d;
    }
}

void MyCameraController::setDamping(const js::Value& v)
{
    damping_ = v;
    const double d = v.toNumber();
    if (!std::isnan(d)) {
        spring_->damping = d;
    }
}

void MyCameraController::setMass(double v)
{
    if (!std::isnan(v)) {
        spring_->mass = v;
    }
}

// ---------------------------------------------------------------- character box

void MyCameraController::setCollision(bool on)
{
    collision_ = on;
    removeBox();
    if (on) {
        rebuildBox();
    }
}

void MyCameraController::setCharacterSize(int axis, double v)
{
    if (std::isnan(v)) {
        return;
    }
    // The size is remembered while collision is off and used for the next box. With collision on,
    // each assignment builds a new box, so setting width, height and depth builds three.
    characterSize_[axis] = v;
    if (collision_) {
        rebuildBox();
    }
}

void MyCameraController::rebuildBox()
{
    auto box = std::make_shared<MyCube>();
    box->setName(name);
    box->setSize(scene3d::Dimension::Width, characterSize_[0]);
    box->setSize(scene3d::Dimension::Height, characterSize_[1]);
    box->setSize(scene3d::Dimension::Depth, characterSize_[2]);
    box->setCollisionShape(collisionShape);
    box->charictarHeightPadding = 0;
    box->setCharictar(true);
    // The box starts where the camera is, because the next first-person update copies the box's
    // position to the camera and would otherwise make the view jump.
    box->setPosition(camera_.position());
    box->setCastShadowsEnable(false);

    std::shared_ptr<MyCube> old = std::move(box_);
    box_ = box;
    if (!old) {
        return;
    }
    // The engine may hold the old box under the id the command gave it: the new box takes its
    // place there, so nothing goes on using the released one.
    TorvaneEngine* engine = camera_.engine();
    const std::optional<int> id = old->id();
    // The pointer comparison makes sure that the id still belongs to this box. If another object
    // has taken the id, the engine is left alone and the old box is just cleaned.
    if (engine && id && engine->GetModelById(*id).get() == static_cast<GameObject*>(old.get())) {
        const std::string level = old->level().value_or("scene");
        box->setId(*id);
        box->setName(old->name());
        box->xmlNode = old->xmlNode;
        // Removal comes before adding, since both use the same id and a later removal would take
        // out the new box. The local pointer keeps the old box alive for clean().
        engine->RemoveObject(*id);
        old->clean();
        engine->Add3DObject(*id, box, nullptr, level);
        return;
    }
    old->clean();
}

void MyCameraController::removeBox()
{
    if (box_) {
        std::shared_ptr<MyCube> old = std::move(box_);
        old->clean();
    }
}

bool MyCameraController::IsCollideObject(const std::string& other) const
{
    return box_ && box_->IsCollideObject(other);
}

// ---------------------------------------------------------------- one-shot moves

void MyCameraController::moveForward(double v)
{
    if (std::isnan(v)) {
        return;
    }
    // Only a walking first-person camera uses its helper here. Otherwise moveLocal changes the
    // camera node and then sends the changed coordinates back through set, which moves the box to
    // match.
    if (flyMode || kind_ != Kind::FirstPerson) {
        camera_.moveLocal({0, 0, 1}, v);
    } else {
        firstPerson_->incrementWalk(v);
    }
}

void MyCameraController::moveRight(double v)
{
    if (std::isnan(v)) {
        return;
    }
    if (flyMode || kind_ != Kind::FirstPerson) {
        camera_.moveLocal({1, 0, 0}, v);
    } else {
        firstPerson_->incrementStrafe(v);
    }
}

void MyCameraController::moveUp(double v)
{
    if (!std::isnan(v)) {
        camera_.moveLocal({0, 1, 0}, v);
    }
}

void MyCameraController::rotate(int axis, double v)
{
    if (!std::isnan(v)) {
        camera_.setRotationAxis(axis, camera_.rotation()[axis] + v);
    }
}

void MyCameraController::setPosition(int axis, double v)
{
    if (std::isnan(v) || !box_) {
        return;
    }
    // Only the box is moved. This runs when the camera's setPositionAxis passes a coordinate on,
    // so calling that setter from here would recurse without end.
    glm::vec3 p = box_->position();
    p[axis] = float(v);
    box_->setPosition(p);
}

void MyCameraController::setRotation(int axis, double v)
{
    if (axis == 0 || std::isnan(v) || !box_) {
        return;  // the box only turns about its up and front axes
    }
    if (axis == 1) {
        box_->setRotationY(v);
    } else {
        box_->setRotationZ(v);
    }
}

// ---------------------------------------------------------------- pointer look

void MyCameraController::attachPointer()
{
    // An id of 0 means not listening, which keeps a second call from adding duplicate listeners.
    // stageUp_ stands for both stage listeners, since they are added and removed together.
    if (view_ && viewDown_ == 0) {
        viewDown_ = view_->on(PointerPhase::Down, [this](PointerInput&) { onViewDown(); });
    }
    if (stagePointer_ && stageUp_ == 0) {
        stageUp_ = stagePointer_->on(PointerPhase::Up, [this](PointerInput&) { endDrag(); });
        stageMove_ = stagePointer_->on(PointerPhase::Move, [this](PointerInput& e) { onStageMove(e); });
    }
}

void MyCameraController::detachPointer()
{
    if (view_) {
        view_->off(viewDown_);
    }
    if (stagePointer_) {
        stagePointer_->off(stageUp_);
        stagePointer_->off(stageMove_);
    }
    viewDown_ = stageUp_ = stageMove_ = 0;
    // A press may still be waiting for its delay; left running, the timer would start a drag after
    // first-person mode is gone.
    stage_.cancelTimeout(dragTimer_);
    dragTimer_ = 0;
    endDrag();
}

void MyCameraController::onViewDown()
{
    if (stageLocked()) {
        return;
    }
    stage_.cancelTimeout(dragTimer_);
    // A press on the on-screen joystick reaches the view too; it is told only a moment later.
    dragTimer_ = stage_.setTimeout(dragStartDelayMs, [this] {
        dragTimer_ = 0;
        if (!MyJoystick::isJoystickDown) {
            startDrag();
        }
    });
}

void MyCameraController::startDrag()
{
    drag_ = true;
    // Angles and pointer position are taken when the delay ends, not at the press, so movement
    // during the delay does not turn the view.
    panFrom_ = dragPan();
    tiltFrom_ = dragTilt();
    dragFrom_ = pointer();
    if (view_ && viewLeave_ == 0) {
        viewLeave_ = view_->on(PointerPhase::Leave, [this](PointerInput&) { endDrag(); });
    }
}

void MyCameraController::endDrag()
{
    drag_ = false;
    if (view_ && viewLeave_ != 0) {
        view_->off(viewLeave_);
    }
    viewLeave_ = 0;
}

void MyCameraController::ResetLastPos()
{
    endDrag();
    dragFrom_ = pointer();
}

glm::vec2 MyCameraController::pointer() const
{
    if (stagePointer_) {
        return stagePointer_->position();
    }
    return view_ ? view_->position() : glm::vec2(0.0f);
}

double& MyCameraController::dragPan() { return firstPerson_->panAngle; }

double& MyCameraController::dragTilt() { return firstPerson_->tiltAngle; }

void MyCameraController::applyDragLook()
{
    if (drag_ && !stageLocked() && enableLook) {
        const glm::vec2 at = pointer();
        // The angle is computed from the drag's start and not added up per frame, so it does not
        // depend on the frame rate: 40 pixels right of the origin gives panFrom_ + 40 *
        // lookDegreesPerPixel, however many updates ran.
        dragPan() = lookDegreesPerPixel * (at.x - dragFrom_.x) + panFrom_;
        dragTilt() = lookDegreesPerPixel * (at.y - dragFrom_.y) + tiltFrom_;
    }
}

void MyCameraController::hoverUpdate() { hover_->update(); }

void MyCameraController::onStageMove(const PointerInput& input)
{
    // A locked pointer keeps its position, so the movement of each event is added up instead.
    // lookByMovement_ stays off for a short delay after a lock change, and movement in that time
    // is ignored.
    if (stageLocked() && kind_ == Kind::FirstPerson && lookByMovement_) {
        firstPerson_->panAngle += lookDegreesPerPixel * input.movement.x;
        firstPerson_->tiltAngle += lookDegreesPerPixel * input.movement.y;
    }
}

// ---------------------------------------------------------------- mouse lock

void MyCameraController::setMouseLock(bool on)
{
    mouseLock_ = on;
    InitMouseLock();
}

void MyCameraController::InitMouseLock()
{
    if (!interactiveFullScreen_) {
        return;  // kept for the next full-screen change
    }
    try {
        lookByMovement_ = false;
        if (TorvaneEngine* engine = camera_.engine()) {
            engine->SetMouseLock(mouseLock_);
        }
        lockApplied_ = mouseLock_;
        // A new lock change restarts the delay. The callback reads mouseLock_ when it fires, so it
        // follows the latest setting, and unlocking leaves movement look off.
        stage_.cancelTimeout(lockTimer_);
        lockTimer_ = stage_.setTimeout(lockLookDelayMs, [this] {
            lockTimer_ = 0;
            lookByMovement_ = mouseLock_;
        });
    } catch (const std::exception& e) {
        spdlog::debug("{}", e.what());
    }
}

void MyCameraController::OnFullScreenChange(bool interactive)
{
    interactiveFullScreen_ = interactive;
    // Leaving full screen clears the applied lock but not mouseLock_, so the next entry locks
    // again without another assignment from the script.
    if (!interactive) {
        lockApplied_ = false;
        lookByMovement_ = false;
    }
    InitMouseLock();
}

// ---------------------------------------------------------------- first person

void MyCameraController::firstPersonUpdate()
{
    TorvaneEngine* engine = camera_.engine();
    applyDragLook();
    const bool withBox = box_ && !editMode;
    if (withBox) {
        // The camera follows the box here. The node's own setter is used because setPositionAxis
        // would send the same position back to the box.
        camera_.Node::setPosition(box_->position());
        // Walking is zeroed in each update and set again below while a key is held, so the box
        // stops walking once the key is released.
        box_->setWalk(0);
    }
    keyDown = false;
    if (engine && engine->hasFocus && enableMove) {
        auto walk = [&](double speed) {
            keyDown = true;
            if (withBox) {
                box_->setWalk(speed * 0.01);
            } else if (flyMode) {
                camera_.moveLocal({0, 0, 1}, speed);
            } else {
                firstPerson_->incrementWalk(speed);
            }
        };
        auto strafe = [&](double speed) {
            keyDown = true;
            if (withBox) {
                box_->setStrafe(speed * 0.01);
            } else {
                firstPerson_->incrementStrafe(speed);
            }
        };
        // Opposite keys do not cancel out: with both held, forward wins here and left wins below.
        if (engine->key("Up") || engine->key("W")) {
            walk(walkSpeed);
        } else if (engine->key("Down") || engine->key("S")) {
            walk(-walkSpeed);
        }
        if (engine->key("Left") || engine->key("A")) {
            strafe(-strafeSpeed);
        } else if (engine->key("Right") || engine->key("D")) {
            strafe(strafeSpeed);
        }
        if (engine->key("Space")) {
            keyDown = true;
            if (withBox) {
                box_->setJump(jumpSpeed);
            }
        }
    }
    if (editMode) {
        if (keyDown) {
            // Speed grows in steps the longer a key is held: counts 0 to 49 give 5, 50 to 99 give
            // 10 and 100 to 149 give 25. The walk above has already run, so a new speed applies
            // from the next update, and releasing the keys returns it to 5.
            const double k = std::floor(heldFrames_ / 50.0);
            editSpeed_ = 5 * (k * k + 1);
            walkSpeed = strafeSpeed = editSpeed_;
            ++heldFrames_;
        } else {
            heldFrames_ = 0;
            editSpeed_ = walkSpeed = strafeSpeed = 5;
        }
    }
    if (engine && engine->deltaTime() > 0) {
        // A longer frame lowers the step count: a deltaTime of 1 gives 2, the value Reset sets,
        // and 2 gives 1. With no engine or a deltaTime of 0 the last value stays.
        firstPerson_->steps = 3 - engine->deltaTime();
    }
    firstPerson_->update();
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MyCameraController::table()
{
    using C = MyCameraController;
    // The names are a contract with MyCamera, which reaches these members by string. Renaming
    // "panAngle" or "controllerType" here would break its calls without a compile error.
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyCameraController");
        b.property(
             "controllerType", [](C& c) { return js::Value(c.controllerType_); },
             [](C& c, js::Value v) { c.setControllerType(v); })
            .field("walkSpeed", &C::walkSpeed)
            .field("strafeSpeed", &C::strafeSpeed)
            .field("jumpSpeed", &C::jumpSpeed)
            .field("flyMode", &C::flyMode)
            .field("editMode", &C::editMode)
            .field("enableLook", &C::enableLook)
            .field("enableMove", &C::enableMove)
            .field("keyDown", &C::keyDown)
            .field("name", &C::name)
            .field("collisionShape", &C::collisionShape)
            .property("collision", &C::collision, &C::setCollision)
            .readOnly("charictarMesh",
                      [](C& c) {
                          js::Heap* heap = js::Heap::current();
                          return c.box_ && heap ? c.box_->wrapper(*heap) : js::Value::null();
                      })
            .writeOnly("lookAtObject", [](C& c, js::Value v) { c.setLookAtObject(v); })
            .writeOnly("distance", [](C& c, double v) { c.setDistance(v); })
            .property("panAngle", &C::panAngle, &C::setPanAngle)
            .property("tiltAngle", &C::tiltAngle, &C::setTiltAngle)
            .property(
                "minTiltAngle", [](C& c) { return c.firstPerson_->minTiltAngle; }, &C::setMinTiltAngle)
            .property(
                "maxTiltAngle", [](C& c) { return c.firstPerson_->maxTiltAngle; }, &C::setMaxTiltAngle)
            .property("wrapPanAngle", &C::wrapPanAngle, &C::setWrapPanAngle)
            .property(
                "stiffness", [](C& c) { return c.stiffness_; }, [](C& c, js::Value v) { c.setStiffness(v); })
            .property(
                "damping", [](C& c) { return c.damping_; }, [](C& c, js::Value v) { c.setDamping(v); })
            .writeOnly("mass", [](C& c, double v) { c.setMass(v); })
            .property("mouseLock", &C::mouseLock, &C::setMouseLock)
            .property(
                "forceFullScreen",
                [](C& c) {
                    TorvaneEngine* engine = c.camera_.engine();
                    return engine && engine->forceFullScreen;
                },
                [](C& c, bool on) {
                    if (TorvaneEngine* engine = c.camera_.engine()) {
                        engine->forceFullScreen = on;
                    }
                })
            .writeOnly("moveFarward", [](C& c, double v) { c.moveForward(v); })
            .writeOnly("moveBackward", [](C& c, double v) { c.moveForward(-v); })
            .writeOnly("moveRight", [](C& c, double v) { c.moveRight(v); })
            .writeOnly("moveLeft", [](C& c, double v) { c.moveRight(-v); })
            .writeOnly("moveUp", [](C& c, double v) { c.moveUp(v); })
            .writeOnly("moveDown", [](C& c, double v) { c.moveUp(-v); });
        static constexpr const char* sizes[3] = {"characterWidth", "characterHeight", "characterDepth"};
        static constexpr const char* relatives[3] = {"relativeX", "relativeY", "relativeZ"};
        static constexpr const char* turns[3] = {"rotateX", "rotateY", "rotateZ"};
        static constexpr const char* rotations[3] = {"rotationX", "rotationY", "rotationZ"};
        // x, y, z and rotationX to rotationZ are where the camera's own pose changes arrive, and
        // they act on the box. rotateX to rotateZ turn the camera itself by a relative amount: at
        // 30 degrees, assigning 15 to rotateY gives 45.
        for (int i = 0; i < 3; ++i) {
            b.property(
                sizes[i], [i](C& c) { return c.characterSize_[i]; }, [i](C& c, double v) { c.setCharacterSize(i, v); });
            b.writeOnly(relatives[i], [i](C& c, double v) { c.setRelative(i, v); });
            b.writeOnly(turns[i], [i](C& c, double v) { c.rotate(i, v); });
            b.writeOnly(kAxes[i], [i](C& c, double v) { c.setPosition(i, v); });
            b.writeOnly(rotations[i], [i](C& c, double v) { c.setRotation(i, v); });
        }
        b.method("Reset", [](C& c) { c.Reset(); })
            .method("update", [](C& c) { c.update(); })
            .method("ResetLastPos", [](C& c) { c.ResetLastPos(); })
            .method("InitMouseLock", [](C& c) { c.InitMouseLock(); })
            .method("IsCollideObject", [](C& c, const std::string& other) { return c.IsCollideObject(other); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
