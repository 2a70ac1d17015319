/*
 * Holds the scene camera's lens limits and pose, and keeps an optional controller in step with the
 * pose. Per-axis setters write the node first and then pass the same value to the controller by
 * script name, while pan and tilt live only in the controller. Reset, Clean and EnableEditMode
 * load fixed configurations, and Init derives the far plane from the scene once per request.
 * Scripts reach the same methods through the class table at the end.
 */
#include "scene/MyCamera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/TorvaneEngine.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

constexpr const char* kAxes[3] = {"x", "y", "z"};

js::Value vectorValue(js::Heap& heap, const glm::vec3& v)
{
    js::Value out = heap.makeObject();
    for (int i = 0; i < 3; ++i) {
        out.set(kAxes[i], static_cast<double>(v[i]));
    }
    return out;
}

// A vector read from a record; missing or non-finite parts keep `fallback`'s.
glm::vec3 vectorFrom(const js::Value& value, glm::vec3 fallback)
{
    for (int i = 0; i < 3; ++i) {
        const double d = value.get(kAxes[i]).toNumber();
        if (std::isfinite(d)) {
            fallback[i] = static_cast<float>(d);
        }
    }
    return fallback;
}

}  // namespace

void MyCamera::Rig::updateController()
{
    if (Controller* controller = camera_->cameraController()) {
        controller->update();
    }
}

MyCamera::MyCamera(std::shared_ptr<scene3d::PerspectiveLens> lens, std::unique_ptr<Controller> controller)
    : Camera(std::move(lens)), controller_(std::move(controller))
{
    Node::setName("Camera");
    autoMaxDistance = false;
    setMaxDistance(MAX_DISTANCE);
    setMinDistance(MIN_DISTANCE);
    setFov(DEFAULT_FOV);
    Reset();
}

MyCamera::~MyCamera() = default;

void MyCamera::setCameraController(std::unique_ptr<Controller> controller)
{
    controller_ = std::move(controller);
    if (controller_) {
        controller_->Reset();
    }
}

void MyCamera::call(Operation op)
{
    if (op == Operation::Init) {
        Init();
    } else if (op == Operation::dispose) {
        dispose();
    }
}

bool MyCamera::hasProperty(std::string_view name) const { return hasMember(name) && !classTable().hasMethod(name); }

double MyCamera::getNumber(std::string_view name) const
{
    return const_cast<MyCamera*>(this)->getProperty(name).toNumber();
}

void MyCamera::setNumber(std::string_view name, double value) { setProperty(name, js::Value(value)); }

// ---------------------------------------------------------------- lens

void MyCamera::setMaxDistance(double distance)
{
    if (!std::isfinite(distance)) {
        return;
    }
    // The lens keeps far beyond near, so a far plane of 1 under a near of 20 never inverts depth.
    lens()->setFar(static_cast<float>(std::max(distance, 1.0)));
    // An explicit distance ends automatic mode, so a caller who wants Init to derive the far plane
    // must set autoMaxDistance after maxDistance, not before.
    autoMaxDistance = false;
}

void MyCamera::setMinDistance(double distance)
{
    if (std::isfinite(distance)) {
        lens()->setNear(static_cast<float>(std::max(distance, 1.0)));
    }
}

void MyCamera::setFov(double degrees)
{
    if (std::isfinite(degrees)) {
        // At 180 degrees the half-angle tangent of a perspective projection is unbounded and at 0
        // it vanishes, so the value is held to 1..179: 200 becomes 179.
        lens()->setFieldOfView(static_cast<float>(std::clamp(degrees, 1.0, 179.0)));
    }
}

// ---------------------------------------------------------------- pose

void MyCamera::setPositionAxis(int axis, double v)
{
    if (!std::isfinite(v)) {
        return;
    }
    glm::vec3 p = position();
    p[axis] = static_cast<float>(v);
    setPosition(p);
    // The controller must hear of the move. MyCameraController places its character box there;
    // otherwise its next first-person update would put the camera back at the box.
    if (controller_) {
        controller_->set(kAxes[axis], v);
    }
}

void MyCamera::setRotationAxis(int axis, double degrees)
{
    if (!std::isfinite(degrees)) {
        return;
    }
    glm::vec3 r = rotation();
    r[axis] = static_cast<float>(degrees);
    setRotation(r);
    if (controller_) {
        static constexpr const char* names[3] = {"rotationX", "rotationY", "rotationZ"};
        controller_->set(names[axis], degrees);
    }
}

void MyCamera::moveLocal(const glm::dvec3& direction, double distance)
{
    // The start is kept so that just the axes that moved are reported. Moving 5 along local z with
    // no rotation changes z alone, and the controller receives nothing for x and y.
    const glm::vec3 start = position();
    translateLocal(glm::vec3(direction), static_cast<float>(distance));
    for (int i = 0; i < 3; ++i) {
        if (controller_ && position()[i] != start[i]) {
            controller_->set(kAxes[i], double(position()[i]));
        }
    }
}

double MyCamera::panAngle() const { return controller_ ? controller_->get("panAngle").toNumber() : 0.0; }

double MyCamera::tiltAngle() const { return controller_ ? controller_->get("tiltAngle").toNumber() : 0.0; }

void MyCamera::setPanAngle(double degrees)
{
    if (controller_ && std::isfinite(degrees)) {
        controller_->set("panAngle", degrees);
    }
}

void MyCamera::setTiltAngle(double degrees)
{
    if (controller_ && std::isfinite(degrees)) {
        controller_->set("tiltAngle", degrees);
    }
}

CameraPos MyCamera::pos() const { return CameraPos{position(), rotation(), panAngle(), tiltAngle()}; }

void MyCamera::setPos(const std::optional<CameraPos>& pos)
{
    if (!pos) {
        return;
    }
    setPosition(pos->position);
    if (controller_) {
        // The angles go in before ResetLastPos, which ends a running look drag. A drag left
        // running would compute pan and tilt from its own start angles on the next update and
        // overwrite the restored ones.
        setTiltAngle(pos->tiltAngle);
        setPanAngle(pos->panAngle);
        controller_->ResetLastPos();
    }
    for (int i = 0; i < 3; ++i) {
        setRotationAxis(i, pos->rotation[i]);
    }
}

// ---------------------------------------------------------------- configurations

void MyCamera::Reset(bool resetPosition)
{
    // With resetPosition false the camera stays where it is, but rotation, lens and controller
    // still return to their defaults.
    if (resetPosition) {
        setPosition({0, 100, -400});
    }
    setRotation({0, 0, 0});
    setMaxDistance(MAX_DISTANCE);
    setMinDistance(MIN_DISTANCE);
    setFov(DEFAULT_FOV);
    autoMaxDistance = false;
    if (controller_) {
        controller_->Reset();
    }
}

bool MyCamera::controllerHasType() const
{
    if (!controller_) {
        return false;
    }
    const js::Value type = controller_->get("controllerType");
    return !type.isNullish() && type.toString() != "" && type.toString() != "none";
}

TorvaneEngine* MyCamera::engine() const { return engine_ ? engine_ : TorvaneEngine::GetEngine(); }

void MyCamera::Init()
{
    TorvaneEngine* engine = this->engine();
    if (!autoMaxDistance || !engine || !engine->running() || !controllerHasType()) {
        return;
    }
    // The old far plane is read before setMaxDistance replaces it, since the ratio of old to new
    // keeps shadows at the same absolute length. Going from 10000 to 40000 gives 0.25, so a
    // shadowDistance of 0.8 becomes 0.2 and still covers 8000 units.
    const double newFar = engine->GetMaxDistance();
    const double ratio = maxDistance() / newFar;
    if (ratio != 1.0 && ratio > 0.0) {
        // Shadow coverage is a share of the far plane, so it shrinks as the far plane grows.
        std::vector<const GameObject*> done;
        for (const auto& [id, light] : engine->lights().lightsById()) {
            // A light listed under two ids would otherwise be scaled twice, from 0.8 to 0.2 and
            // then to 0.05.
            if (std::find(done.begin(), done.end(), light.get()) != done.end()) {
                continue;
            }
            done.push_back(light.get());
            if (light->hasProperty("shadowDistance")) {
                const double d = light->getNumber("shadowDistance");
                if (d > 0.0) {
                    light->setNumber("shadowDistance", d * ratio);
                }
            }
        }
    }
    // This also clears autoMaxDistance, so a second Init returns early and does not scale the
    // shadows again until the flag is set once more.
    setMaxDistance(newFar);
}

// Loads the play configuration without moving the camera: position and rotation are left alone.
// Setting the type to null first makes MyCameraController drop its pointer listeners before the
// other values change.
void MyCamera::Clean()
{
    if (controller_) {
        Controller& c = *controller_;
        c.set("controllerType", js::Value::null());
        // MyCameraController::Reset leaves flyMode as it was, so a camera coming from edit mode
        // would keep flying without this line.
        c.set("flyMode", false);
        c.set("editMode", false);
        c.set("walkSpeed", 5);
        c.set("strafeSpeed", 5);
        c.set("lookAtObject", js::Value::null());
        c.set("characterHeight", 40);
        c.set("mouseLock", false);
        c.set("minTiltAngle", -80);
        c.set("maxTiltAngle", 80);
        c.set("enableLook", true);
        c.set("enableMove", true);
    }
    setMaxDistance(MAX_DISTANCE_EDIT_MODE);
    setMinDistance(MIN_DISTANCE);
    setFov(DEFAULT_FOV);
}

// Switching edit mode off is the same as Clean, so it also drops the controller type and target;
// the type in use before edit mode is not restored.
void MyCamera::EnableEditMode(bool on)
{
    if (!on) {
        Clean();
        return;
    }
    if (controller_) {
        Controller& c = *controller_;
        c.set("controllerType", "firstPerson");
        c.set("flyMode", true);
        // In MyCameraController this makes the first-person update ignore the character box and
        // take over the walk and strafe speeds, so the 5 below is just a starting value.
        c.set("editMode", true);
        c.set("walkSpeed", 5);
        c.set("strafeSpeed", 5);
        c.set("lookAtObject", js::Value::null());
        c.set("minTiltAngle", -90);
        c.set("maxTiltAngle", 90);
        c.set("enableLook", true);
        c.set("enableMove", true);
    }
    autoMaxDistance = false;
    setMaxDistance(MAX_DISTANCE_EDIT_MODE);
    setMinDistance(MIN_DISTANCE);
    setFov(DEFAULT_FOV);
}

void MyCamera::dispose() { Node::dispose(); }

// ---------------------------------------------------------------- class table

const js::ClassTable& MyCamera::table()
{
    using C = MyCamera;
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyCamera");
        b.readOnly("MAX_DISTANCE", [](C&) { return MAX_DISTANCE; })
            .readOnly("MAX_DISTANCE_EDIT_MODE", [](C&) { return MAX_DISTANCE_EDIT_MODE; })
            .readOnly("MIN_DISTANCE", [](C&) { return MIN_DISTANCE; })
            .readOnly("DEFAULT_FOV", [](C&) { return DEFAULT_FOV; })
            .readOnly("cameraController",
                      [](C& c) {
                          // Controller is a plain interface, so the cast finds out whether this
                          // one is also a script object. If it is not, or no heap is current,
                          // scripts read null.
                          auto* object = dynamic_cast<js::ScriptObject*>(c.controller_.get());
                          js::Heap* heap = js::Heap::current();
                          return object && heap ? object->wrapper(*heap) : js::Value::null();
                      })
            .field("autoMaxDistance", &C::autoMaxDistance)
            .property("maxDistance", &C::maxDistance, &C::setMaxDistance)
            .property("minDistance", &C::minDistance, &C::setMinDistance)
            .property("fov", &C::fov, &C::setFov)
            .property("panAngle", &C::panAngle, &C::setPanAngle)
            .property("tiltAngle", &C::tiltAngle, &C::setTiltAngle);
        // The index is captured by value because the stored lambdas outlive the loop. Adding i to
        // 'X' spells rotationX, rotationY and rotationZ.
        for (int i = 0; i < 3; ++i) {
            b.property(
                kAxes[i], [i](C& c) { return double(c.position()[i]); },
                [i](C& c, double v) { c.setPositionAxis(i, v); });
            b.property(
                std::string("rotation") + static_cast<char>('X' + i), [i](C& c) { return double(c.rotation()[i]); },
                [i](C& c, double v) { c.setRotationAxis(i, v); });
        }
        b.property(
             "pos",
             [](C& c) {
                 js::Heap* heap = js::Heap::current();
                 if (!heap) {
                     return js::Value::null();
                 }
                 const CameraPos p = c.pos();
                 js::Value record = heap->makeObject();
                 record.set("position", vectorValue(*heap, p.position));
                 record.set("rotation", vectorValue(*heap, p.rotation));
                 record.set("panAngle", p.panAngle);
                 record.set("tiltAngle", p.tiltAngle);
                 return record;
             },
             [](C& c, js::Value record) {
                 if (!record.isObject()) {
                     return;  // a missing record changes nothing
                 }
                 // The present pose is the starting point, so a record may change part of it: a
                 // NaN panAngle keeps the current pan while the finite numbers still apply.
                 CameraPos p = c.pos();
                 p.position = vectorFrom(record.get("position"), p.position);
                 p.rotation = vectorFrom(record.get("rotation"), p.rotation);
                 const double pan = record.get("panAngle").toNumber();
                 const double tilt = record.get("tiltAngle").toNumber();
                 p.panAngle = std::isfinite(pan) ? pan : p.panAngle;
                 p.tiltAngle = std::isfinite(tilt) ? tilt : p.tiltAngle;
                 c.setPos(p);
             })
            .method("Reset",
                    [](C& c, const js::CallArgs& args) { c.Reset(args[0].isUndefined() || args[0].toBoolean()); })
            .method("Init", [](C& c) { c.Init(); })
            .method("Clean", [](C& c) { c.Clean(); })
            .method("EnableEditMode", [](C& c, bool on) { c.EnableEditMode(on); })
            .method("dispose", [](C& c) { c.dispose(); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
