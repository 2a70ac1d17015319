/*
 * Drives a car made of a model's parts: one child is the chassis, four others are the wheels.
 * `Init` resolves the part indexes set by the script, then `AddRigidBody` builds one chassis body
 * and a physics vehicle on it, with skins that carry the simulated poses back to the parts. While
 * the game runs, `onFrame` turns keys, tilt and script fields into engine, brake and steering
 * values for that vehicle. Indexes must be set before `Init`, tuning before the body is built.
 * `clean` detaches physics before it drops the parts.
 */
#include "objects3d/MyVehicle.hpp"

#include <algorithm>

#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "objects3d/ModelParts.hpp"
#include "objects3d/MyMesh.hpp"
#include "objects3d/ScenePhysics.hpp"
#include "platform/js/Heap.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/scene3d/Texture.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {
namespace {

// The car skin that ships with the player: a dark body colour with a lighter stripe.
std::shared_ptr<scene3d::Texture> carSkinPicture()
{
    // Built on the first call and shared by the vehicles made after it.
    static const std::shared_ptr<scene3d::Texture> picture = [] {
        constexpr int side = 8;
        std::vector<std::uint8_t> rgba;
        rgba.reserve(side * side * 4);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool stripe = y == 3 || y == 4;
                rgba.insert(rgba.end(), {std::uint8_t(stripe ? 230 : 40), std::uint8_t(stripe ? 230 : 60),
                                         std::uint8_t(stripe ? 230 : 140), 255});
            }
        }
        return scene3d::Texture::create(side, side, std::move(rgba));
    }();
    return picture;
}

// The multiplayer record of a vehicle: rotations rather than Euler angles, its forces and
// tuning, and no collision authority.
std::vector<std::string> vehicleProps()
{
    return {"guid",
            "originalGuid",
            "playerGuid",
            "multiPlayerInstance",
            "multiPlayerSend",
            "multiPlayerReceive",
            "isDeleted",
            "x",
            "y",
            "z",
            "rotationX",
            "rotationY",
            "rotationZ",
            "angularVelocityX",
            "angularVelocityY",
            "angularVelocityZ",
            "linearVelocityX",
            "linearVelocityY",
            "linearVelocityZ",
            "engineForceAmount",
            "breakForceAmount",
            "handBreakAmount",
            "steeringAmount",
            "turningFrictionSlip",
            "turningSuspensionStiffness",
            "turningSuspensionDamping",
            "turningSuspensionCompression",
            "turningMaxSuspensionTravelCm",
            "turningMaxSuspensionForce",
            "wheelsDampingRelaxation",
            "wheelsDampingCompression",
            "wheelsSuspensionRestLength1",
            "wheelsRollInfluence",
            "engineForce",
            "breakingForce",
            "vehicleSteering"};
}

// The script's `bounds`: minX ... maxZ, all 0 for empty bounds.
js::Value extentsValue(js::Heap& heap, const scene3d::Bounds& box)
{
    const glm::vec3 lo = box.empty() ? glm::vec3(0.0f) : box.min();
    const glm::vec3 hi = box.empty() ? glm::vec3(0.0f) : box.max();
    js::Value out = heap.makeObject();
    out.set("minX", double(lo.x));
    out.set("minY", double(lo.y));
    out.set("minZ", double(lo.z));
    out.set("maxX", double(hi.x));
    out.set("maxY", double(hi.y));
    out.set("maxZ", double(hi.z));
    return out;
}

}  // namespace

// Writes the simulated pose straight into the part's node, as values relative to its parent.
// `node` is a plain pointer that owns nothing, so the part has to outlive its use here; without a
// node the pose is dropped.
void MyVehicle::PartSkin::applyPose(const physics::Pose& pose)
{
    if (node) {
        node->setPosition(pose.position);
        node->setRotation(pose.rotation);
    }
}

MyVehicle::MyVehicle() : carMaterial_(std::make_shared<scene3d::TextureMaterial>(carSkinPicture()))
{
    multiPlayerProps = vehicleProps();
    // No motion is given before the chassis body exists.
    constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    motion_ = BodyMotion(glm::dvec3(unset), glm::dvec3(unset), glm::dvec3(unset), /*wholeTurn=*/false);
    isDirty = true;
    TorvaneEngine* e = engine();
    // Decided at construction: a vehicle made in edit mode or before the engine runs gets no frame
    // handler here. The stage is kept along with the listener's number so that the handler can be
    // taken off the same stage later.
    if (e && e->running() && !e->editMode()) {
        frameStage_ = &e->stage();
        // The handler lives no longer than the vehicle: its destructor takes it off the stage.
        frameListener_ = frameStage_->addListener("enterFrame", [this] { onFrame(); });
    }
}

MyVehicle::~MyVehicle()
{
    // The handler captures `this`, so it has to leave the stage before the object goes. `car_` was
    // created on the chassis body, which the base class holds, and is released ahead of it.
    unregisterFrame();
    car_.reset();
}

// May be called more than once: both `clean` and the destructor come here, and the zeroed number
// makes the second call do nothing.
void MyVehicle::unregisterFrame()
{
    if (frameListener_ != 0 && frameStage_) {
        frameStage_->removeListener(frameListener_);
    }
    frameListener_ = 0;
    frameStage_ = nullptr;
}

std::shared_ptr<MyMesh> MyVehicle::getChildAt(double index) const
{
    // The index comes from scripts as a double. NaN, -1, 1.5 or a number past the last child fails
    // this test and leads to the shared empty mesh, as does a child that is not a `MyMesh`.
    if (std::isfinite(index) && index >= 0 && index < double(numChildren()) && index == std::floor(index)) {
        if (auto mesh = std::dynamic_pointer_cast<MyMesh>(childAt(static_cast<std::size_t>(index)))) {
            return mesh;
        }
    }
    return std::static_pointer_cast<MyMesh>(ModelParts::emptyMesh());
}

// ---------------------------------------------------------------- life

bool MyVehicle::has(Operation op) const
{
    // The two operations added here are the ones `call` handles itself; a new one needs an entry
    // in both.
    return op == Operation::AddToScene || op == Operation::RemoveFromScene || MyModelContainer::has(op);
}

void MyVehicle::call(Operation op)
{
    switch (op) {
    case Operation::AddToScene: AddToScene(); break;
    case Operation::RemoveFromScene: RemoveFromScene(); break;
    default: MyModelContainer::call(op); break;
    }
}

void MyVehicle::AddToScene()
{
    TorvaneEngine* e = engine();
    // A vehicle already in the scene is left alone, so its body and car are not added a second
    // time.
    if (!e || inScene()) {
        return;
    }
    // Only the physics depends on collision and level; the vehicle is shown in either case. The
    // chassis body enters the world before the car that rests on it.
    if (body() && collision() && e->IsAtCurrentLevel(*this)) {
        body()->addToWorld();
        if (car_) {
            car_->addToWorld();
        }
    }
    showInScene();
}

void MyVehicle::RemoveFromScene()
{
    if (!inScene()) {
        return;
    }
    // The reverse of `AddToScene`: the car leaves the world first, then the chassis body it is
    // built on.
    if (car_) {
        car_->removeFromWorld();
    }
    if (body()) {
        body()->removeFromWorld();
    }
    hideFromScene();
}

void MyVehicle::onModelLoaded(std::shared_ptr<ModelLoader> model)
{
    if (model) {
        for (const auto& child : model->children()) {
            if (auto* mesh = dynamic_cast<scene3d::Mesh*>(child.get())) {
                // Done before `Init`, because the body built there puts its box at the centre of
                // the chassis part and measures wheel offsets from the parts' positions. The parts
                // share this vehicle's one material.
                ModelParts::centre(*mesh);
                mesh->setMaterial(carMaterial_);
            }
        }
    }
    // A null model is passed on as well. The loader is set before `Init` so that the setup there
    // works with the new model.
    setLoader(std::move(model));
    Init();
}

void MyVehicle::Init()
{
    // The chassis and all four wheels must be named, and index 0 counts as named because the
    // fields are optionals. Until then `Init` returns without effect and can be called again once
    // the script has set the rest.
    const bool indexed =
        carBody && std::all_of(wheelIndex.begin(), wheelIndex.end(), [](const auto& i) { return i.has_value(); });
    if (numChildren() == 0 || !indexed) {
        return;
    }
    MyModelContainer::Init();
    // Looked up on every complete `Init`, so these members follow the current children and
    // indexes.
    carMesh_ = getChildAt(*carBody);
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        wheels_[i] = getChildAt(*wheelIndex[i]);
    }
    TorvaneEngine* e = engine();
    if (e && e->running() && !e->editMode() && collision() && e->IsAtCurrentLevel(*this)) {
        // Returns at once when there is a body already, so a repeated `Init` does not build a
        // second one.
        AddRigidBody();
    }
}

void MyVehicle::clean(bool dispose)
{
    // Must come first: the skins point at the parts without owning them, so the body has to be
    // gone before the children are released.
    RemoveRigidBody();
    RemoveAllChildrens();
    shape_.reset();
    car_.reset();
    // The parts are gone with the children; the next Init finds them again.
    carMesh_.reset();
    wheels_ = {};
    // With false the frame handler stays, and the vehicle can be filled and initialised again. In
    // the meantime `onFrame` finds no `car_` and only updates the fields.
    if (dispose) {
        unregisterFrame();
        MyModelContainer::clean(true);
    }
}

// ---------------------------------------------------------------- body

void MyVehicle::AddRigidBody()
{
    ScenePhysics* physics = ScenePhysics::of(engine());
    if (body() || !carMesh_ || !physics) {
        return;
    }
    // A part that built a body before it joined the vehicle gives it up: one chassis body
    // carries the whole car, and a second body inside it would collide with it.
    for (const auto& child : Node::children()) {
        if (auto* part = dynamic_cast<MyMesh*>(child.get()); part && part->body()) {
            part->RemoveRigidBody();
        }
    }
    // The chassis is built with the container at zero, and the kept pose goes to the body at the
    // end. The skins write body poses into the parts' own position and rotation, which are
    // relative to this container; a container that was still moved or turned would apply its
    // transform on top of them.
    const glm::vec3 keptPosition = Node::position();
    const glm::vec3 keptRotation = Node::rotation();
    Node::setPosition(glm::vec3(0.0f));
    Node::setRotation(glm::vec3(0.0f));

    const scene3d::Bounds partBounds = carMesh_->bounds();
    // The box covers the chassis part only, not the wheels. Bounds of 200 x 50 x 400 at part scale
    // 2 give 400 x 100 x 800; the vehicle's own scale is left out here and goes to the body below.
    const glm::vec3 extent = (partBounds.empty() ? glm::vec3(0.0f) : partBounds.size()) * carMesh_->scale();
    shape_ = physics::Shape::compound();
    shape_->addChild(physics::Shape::box(extent.x, extent.y, extent.z), glm::vec3(0.0f));

    // The vehicle's scale moves from the container to the body and the wheels, so the container
    // must not apply it again. A wheel at scale 1.5 in a vehicle at scale 2 ends up at 3.
    const glm::vec3 s = Node::scale();
    Node::setScale(glm::vec3(1.0f));
    for (const auto& wheel : wheels_) {
        wheel->setScale(wheel->scale() * s);
    }

    // Read before `setBody`, which may let the body move the part; the wheel offsets below need
    // this original place.
    const glm::vec3 c = carMesh_->position();
    std::shared_ptr<physics::RigidBody> chassis = physics::RigidBody::create(physics->world(), shape_, chassisMass);
    if (!chassis) {
        return;
    }
    chassis->setScale(s);
    chassis->setDamping(0.1f, 0.1f);
    chassis->setLinearVelocity(glm::vec3(0.0f));
    chassis->setAngularVelocity(glm::vec3(0.0f));
    // The skin needs its target before the body is handed over, or a pose applied at that moment
    // would be lost.
    chassisSkin_.node = carMesh_.get();
    // Joins the world when collision is on and the vehicle is at the current level.
    setBody(chassis, &chassisSkin_, carMesh_.get());
    carMesh_->setPosition(c);  // wheel offsets are measured from the part's own place

    // The script's tuning values are copied here, so a change made later does not reach a car that
    // already exists.
    physics::VehicleTuning tuning;
    tuning.frictionSlip = static_cast<float>(turningFrictionSlip);
    tuning.suspensionStiffness = static_cast<float>(turningSuspensionStiffness);
    tuning.suspensionDamping = static_cast<float>(turningSuspensionDamping);
    tuning.suspensionCompression = static_cast<float>(turningSuspensionCompression);
    tuning.maxSuspensionTravelCm = static_cast<float>(turningMaxSuspensionTravelCm);
    tuning.maxSuspensionForce = static_cast<float>(turningMaxSuspensionForce);
    car_ = physics::Vehicle::create(physics->world(), *chassis, tuning);
    // When no car can be made, the chassis stays as an ordinary body without wheels.
    if (car_) {
        car_->addToWorld();
        const float largest = std::max({s.x, s.y, s.z});
        for (std::size_t i = 0; i < wheels_.size(); ++i) {
            const glm::vec3 w = wheels_[i]->position();
            // Height of the wheel above the chassis centre, negative for a wheel below it.
            const float dy = w.y - c.y;
            physics::WheelSpec wheel;
            // The Y term is 0 for a wheel below the centre and twice the offset for one above.
            // Less the default rest length |dy|, it gives the wheel's own height again: at scale
            // 1, dy = -30 gives 0 - 30 = -30, and dy = 20 gives 40 - 20 = 20.
            wheel.connection = glm::vec3((w.x - c.x) * s.x, (dy + std::abs(dy)) * s.y, (w.z - c.z) * s.z);
            wheel.restLength = 50.0f;
            // A wheel has a single radius, so the largest scale is used: radius 40 at scale (1, 2,
            // 1) becomes 80.
            wheel.radius = static_cast<float>(wheelRadius[i]) * largest;
            // Relies on the order of `wheelIndex`: front left, front right, rear left, rear right.
            // `onFrame` steers the same first two.
            wheel.front = i < 2;
            wheelSkins_[i].node = wheels_[i].get();
            // Each wheel has its own skin, so the car can pose the four parts separately.
            wheel.skin = &wheelSkins_[i];
            // `onFrame` addresses the wheels as 0 to 3, so they have to be added in this order.
            const int at = car_->addWheel(wheel);
            car_->setDamping(at, static_cast<float>(wheelsDampingRelaxation),
                             static_cast<float>(wheelsDampingCompression));
            car_->setRollInfluence(at, static_cast<float>(wheelsRollInfluence));
            // Zero in the script's field means that the length comes from the model: dy = -30 at Y
            // scale 2 gives 60. Any other value is used as it is for all four wheels, without
            // scaling.
            car_->setSuspensionRestLength(
                at, static_cast<float>(wheelsSuspensionRestLength1 != 0 ? wheelsSuspensionRestLength1
                                                                        : std::abs(dy) * s.y));
        }
    }
    // Given last, since the offsets above were measured with the vehicle at zero.
    chassis->setPosition(keptPosition);
    chassis->setRotation(keptRotation);
    lastRotation_ = glm::vec3(0.0f);
}

void MyVehicle::RemoveRigidBody()
{
    // The car has to leave the world before the base class lets go of the chassis body under it.
    if (car_) {
        car_->removeFromWorld();
    }
    MyObjectContainer3D::RemoveRigidBody();
}

// ---------------------------------------------------------------- transform

double MyVehicle::position(int axis) const
{
    // Once there is a body the container itself stays behind at zero, so only the body knows where
    // the vehicle is.
    return body() ? double(body()->position()[axis]) : double(Node::position()[axis]);
}

void MyVehicle::setPosition(int axis, double v) { setPositionAxis(axis, v); }

double MyVehicle::rotationOf(int axis) const { return rotationAxis(axis); }

void MyVehicle::setRotation(int axis, double degrees)
{
    // Marked before the check, so even a value that is refused flags the vehicle as changed.
    isDirty = true;
    if (!std::isfinite(degrees)) {
        return;
    }
    const float value = static_cast<float>(degrees);
    if (physics::RigidBody* b = body()) {
        // Built from the angles last set here, not from those the body has now: setting X to 90
        // and then Y to 45 gives (90, 45, 0).
        glm::vec3 turn = lastRotation_;
        turn[axis] = value;
        b->setRotation(turn);
    } else {
        glm::vec3 r = Node::rotation();
        r[axis] = value;
        Node::setRotation(r);
    }
    lastRotation_[axis] = value;
}

// ---------------------------------------------------------------- motion

glm::vec3 MyVehicle::aimedDirection(double x, double y, double z, double localX, double localY, double localZ,
                                    bool useLocal) const
{
    // Without `useLocal` the direction is x, y, z and the local values are ignored. With it, they
    // are a point to aim at and x, y, z are ignored.
    if (!useLocal) {
        return glm::vec3(x, y, z);
    }
    // A scratch node with the vehicle's transform does the turning, so the vehicle itself keeps
    // its rotation.
    scene3d::Node aim;
    aim.setTransform(transform());
    aim.lookAt(glm::vec3(localX, localY, localZ), upVector());
    return aim.forwardVector();
}

void MyVehicle::push(bool impulse, const glm::vec3& direction, double power)
{
    physics::RigidBody* b = body();
    if (!b) {
        return;
    }
    isDirty = true;
    // Only the direction of the vector counts, `power` sets the strength: (3, 0, 4) with power 10
    // gives (6, 0, 8). A negative power pushes the other way. A zero vector has no direction and
    // would divide by zero.
    const float length = glm::length(direction);
    if (!std::isfinite(power) || !std::isfinite(length) || length == 0.0f) {
        return;
    }
    const glm::vec3 amount = direction / length * static_cast<float>(power);
    if (impulse) {
        b->applyCentralImpulse(amount);
    } else {
        b->applyCentralForce(amount);
    }
}

void MyVehicle::ApplyCenteralImpulse(double x, double y, double z, double localX, double localY, double localZ,
                                     double power, bool useLocal)
{
    // Tested here as well as in `push`, so that no aim is computed for a vehicle without a body.
    if (body()) {
        push(true, aimedDirection(x, y, z, localX, localY, localZ, useLocal), power);
    }
}

void MyVehicle::ApplyMeshFormForce(double x, double y, double z, double localX, double localY, double localZ,
                                   double power, bool useLocal)
{
    if (body()) {
        // Takes the same arguments as `ApplyCenteralImpulse` but applies a force instead of an
        // impulse.
        push(false, aimedDirection(x, y, z, localX, localY, localZ, useLocal), power);
    }
}

void MyVehicle::ApplyCenteralForce(double x, double y, double z, double power, bool useRight)
{
    if (body()) {
        // With `useRight` the push goes along the vehicle's right side and x, y, z are ignored.
        push(false, useRight ? rightVector() : glm::vec3(x, y, z), power);
    }
}

// ---------------------------------------------------------------- driving

void MyVehicle::setAutoKeys(bool on)
{
    // Setting the same value again must not reach `ClearForce`, which would cut the engine and
    // release the brake in mid-drive.
    if (on == autoKeys_) {
        return;
    }
    autoKeys_ = on;
    ClearForce();
}

void MyVehicle::ClearForce()
{
    // The steering is left out: `onFrame` brings it back to the centre by itself while there is a
    // car.
    engineForce = 0;
    breakingForce = 0;
    keyLeftLatch = false;
    keyRightLatch = false;
    isDirty = true;
}

bool MyVehicle::held(int code) const
{
    const TorvaneEngine* e = engine();
    if (!e) {
        return false;
    }
    // Looked up without inserting; a key that was never recorded counts as not held.
    const auto it = e->keys.find(code);
    return it != e->keys.end() && it->second;
}

void MyVehicle::onFrame()
{
    // Nothing derived from `std::exception` gets out into the stage's event dispatch; the error is
    // logged and the next frame tries again.
    try {
        if (autoKeys_) {
            // The order decides when several keys are held: Space wins over Down, and Down over
            // Up.
            if (held(codeSpace)) {
                breakingForce = handBreakAmount;
                engineForce = 0;
            } else if (held(codeDown)) {
                // Down drives backwards by a negative engine force and releases the brake; only
                // Space brakes.
                engineForce = -breakForceAmount;
                breakingForce = 0;
            } else if (held(codeUp)) {
                engineForce = engineForceAmount;
                breakingForce = 0;
            } else {
                engineForce = 0;  // a brake stays on until Up or Down
            }
            if (const TorvaneEngine* e = engine(); e && std::abs(e->accelerometer.x()) > 0.01) {
                // Tilt adds to the steering on every frame, so 0.2 adds 0.015 each time. Readings
                // up to 0.01 either way are ignored, which keeps a device at rest from drifting.
                vehicleSteering += e->accelerometer.x() * 0.075;
            }
            // With `autoKeys` on, the latches are overwritten on each frame and Left wins over
            // Right. With it off, they keep what the script last set through `keyLeft` and
            // `keyRight`.
            keyLeftLatch = held(codeLeft);
            keyRightLatch = !keyLeftLatch && held(codeRight);
        }
        if (keyLeftLatch) {
            vehicleSteering -= steeringAmount;
        } else if (keyRightLatch) {
            vehicleSteering += steeringAmount;
        }
        // Scripts can write this field, and NaN would pass through the clamp. It would then
        // survive every later frame, since adding or scaling leaves it NaN. Infinity is reset to 0
        // too, rather than to the limit.
        if (!std::isfinite(vehicleSteering)) {
            vehicleSteering = 0;
        }
        vehicleSteering = std::clamp(vehicleSteering, -maxSteering, maxSteering);
        if (car_) {
            // All four wheels are driven and braked alike; only the first two are steered.
            for (int i = 0; i < 4; ++i) {
                car_->setEngineForce(i, static_cast<float>(engineForce));
                car_->setBrake(i, static_cast<float>(breakingForce));
            }
            for (int i = 0; i < 2; ++i) {
                car_->setSteering(i, static_cast<float>(vehicleSteering));
            }
            // Decays after use, so released steering returns gradually: 0.5, 0.45, 0.405. With a
            // key held the applied value levels off at ten times `steeringAmount`, or at
            // `maxSteering` if that is lower. Without a car there is no decay.
            vehicleSteering *= 0.9;
        }
    } catch (const std::exception& error) {
        spdlog::debug("vehicle frame: {}", error.what());
    }
}

// ---------------------------------------------------------------- bounds

scene3d::Bounds MyVehicle::vehicleBounds() const
{
    // Needs both the model and the chassis part, so the bounds are empty before a complete `Init`
    // and again after `clean`.
    if (!loader() || !carMesh_) {
        return {};
    }
    const scene3d::Bounds b = loader()->subtreeBounds();
    if (b.empty()) {
        return {};
    }
    const glm::vec3 s = carMesh_->scale();
    // Sorted again after scaling, because a negative scale swaps the ends: -2 to 5 at scale -1
    // becomes 2 to -5, stored as -5 to 2.
    return scene3d::Bounds(glm::min(b.min() * s, b.max() * s), glm::max(b.min() * s, b.max() * s));
}

std::optional<ScaledExtents> MyVehicle::scaledExtents() const
{
    const scene3d::Bounds b = vehicleBounds();
    // Empty bounds are reported as no value, so a caller can tell them from a box of size zero.
    if (b.empty()) {
        return std::nullopt;
    }
    return ScaledExtents{glm::dvec3(b.min()), glm::dvec3(b.max())};
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MyVehicle::table()
{
    using C = MyVehicle;
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyVehicle", &MyModelContainer::table());
        // Makes the setter for an optional index: null or undefined clears it, which makes `Init`
        // wait again. Other values are stored as numbers unchecked, since `getChildAt` does the
        // range test.
        auto index = [](std::optional<double> C::*member) {
            return [member](C& c, const js::Value& v) {
                c.*member = v.isNullish() ? std::nullopt : std::optional<double>(v.toNumber());
            };
        };
        b.writeOnly("carBody", index(&C::carBody));
        static constexpr const char* wheelNames[4] = {"frontLeftWheel", "frontRightWheel", "rearLeftWheel",
                                                      "rearRightWheel"};
        for (int i = 0; i < 4; ++i) {
            const std::string name = wheelNames[i];
            // Captures `i` by value, because the setter runs long after this loop has ended.
            b.writeOnly(name, [i](C& c, const js::Value& v) {
                c.wheelIndex[i] = v.isNullish() ? std::nullopt : std::optional<double>(v.toNumber());
            });
            b.property(
                name + "Radius", [i](C& c) { return c.wheelRadius[i]; }, [i](C& c, double v) { c.wheelRadius[i] = v; });
        }
        b.field("engineForce", &C::engineForce)
            .field("breakingForce", &C::breakingForce)
            .field("vehicleSteering", &C::vehicleSteering)
            .field("engineForceAmount", &C::engineForceAmount)
            .field("breakForceAmount", &C::breakForceAmount)
            .field("handBreakAmount", &C::handBreakAmount)
            .field("steeringAmount", &C::steeringAmount)
            .field("turningFrictionSlip", &C::turningFrictionSlip)
            .field("turningSuspensionStiffness", &C::turningSuspensionStiffness)
            .field("turningSuspensionDamping", &C::turningSuspensionDamping)
            .field("turningSuspensionCompression", &C::turningSuspensionCompression)
            .field("turningMaxSuspensionTravelCm", &C::turningMaxSuspensionTravelCm)
            .field("turningMaxSuspensionForce", &C::turningMaxSuspensionForce)
            .field("wheelsDampingRelaxation", &C::wheelsDampingRelaxation)
            .field("wheelsDampingCompression", &C::wheelsDampingCompression)
            .field("wheelsSuspensionRestLength1", &C::wheelsSuspensionRestLength1)
            .field("wheelsRollInfluence", &C::wheelsRollInfluence)
            .field("keyLeft", &C::keyLeftLatch)
            .field("keyRight", &C::keyRightLatch)
            .property("autoKeys", &C::autoKeys, &C::setAutoKeys)
            .property("collision", &C::collision, [](C& c, bool on) { c.storeCollision(on); })
            .readOnly("lookAtObj",
                      [](C& c) {
                          js::Heap* heap = js::Heap::current();
                          // Null until `Init` has found the chassis part.
                          return c.carMesh_ && heap ? c.carMesh_->wrapper(*heap) : js::Value::null();
                      })
            .readOnly("bounds",
                      [](C& c) {
                          js::Heap* heap = js::Heap::current();
                          return heap ? extentsValue(*heap, c.vehicleBounds()) : js::Value::null();
                      })
            .method("getChildAt",
                    [](C& c, double index) {
                        js::Heap* heap = js::Heap::current();
                        const auto child = c.getChildAt(index);
                        // The child needs no test, because a bad index already gives the empty
                        // mesh.
                        return heap ? child->wrapper(*heap) : js::Value::null();
                    })
            .method("Init", [](C& c) { c.Init(); })
            .method("AddToScene", &C::AddToScene)
            .method("RemoveFromScene", &C::RemoveFromScene)
            .method("AddRigidBody", &C::AddRigidBody)
            .method("RemoveRigidBody", &C::RemoveRigidBody)
            .method("clean",
                    [](C& c, const js::CallArgs& args) { c.clean(args[0].isUndefined() || args[0].toBoolean()); })
            .method("ClearForce", &C::ClearForce)
            .method("ApplyCenteralImpulse",
                    [](C& c, const js::CallArgs& a) {
                        c.ApplyCenteralImpulse(a[0].toNumber(), a[1].toNumber(), a[2].toNumber(), a[3].toNumber(),
                                               a[4].toNumber(), a[5].toNumber(), a[6].toNumber(), a[7].toBoolean());
                    })
            .method("ApplyCenteralForce", [](C& c, const js::CallArgs& a) {
                // The project's force command passes the mesh form: x, y, z, localX, localY,
                // localZ, power, useLocal, target.
                if (a.size() > 5) {
                    // More than five arguments select the mesh form, as the short one takes at
                    // most five. The fourth is `localX` here but `power` in the short form. The
                    // ninth, the target, is not used.
                    c.ApplyMeshFormForce(a[0].toNumber(), a[1].toNumber(), a[2].toNumber(), a[3].toNumber(),
                                         a[4].toNumber(), a[5].toNumber(), a[6].toNumber(), a[7].toBoolean());
                    return;
                }
                c.ApplyCenteralForce(a[0].toNumber(), a[1].toNumber(), a[2].toNumber(), a[3].toNumber(),
                                     a[4].toBoolean());
            });
        static constexpr const char* axes[3] = {"X", "Y", "Z"};
        for (int i = 0; i < 3; ++i) {
            const std::string a = axes[i];
            // Counts up from 'x', so 0, 1, 2 give the property names x, y and z.
            const std::string lower(1, static_cast<char>('x' + i));
            b.property(
                lower, [i](C& c) { return c.position(i); }, [i](C& c, double v) { c.setPosition(i, v); });
            b.property(
                "rotation" + a, [i](C& c) { return c.rotationOf(i); }, [i](C& c, double v) { c.setRotation(i, v); });
        }
        SceneObject3D::bindMotion(b, /*readMarksDirty=*/false);
        return b.build();
    }();
    return t;
}

}  // namespace torvane
