/*
 * Lets the engine treat a script object as a game object by turning questions and commands into
 * member reads, writes and calls on its script value. Most methods start from value(), which
 * answers the held value, the wrapper of an owned native object, or an empty value after release.
 * Members are read anew on each call, so changes made by a script show the next time. Lifecycle
 * operations are looked up before they are called, so a script object may leave them out.
 */
#include "engine/ScriptGameObject.hpp"

#include <cmath>

#include "platform/js/ClassTable.hpp"
#include "platform/js/Heap.hpp"

namespace torvane {

// These strings are the script method names that has() and call() look up, so their letter case
// matters, including the lower-case `clean` and `dispose`.
const char* ScriptGameObject::operationName(Operation op)
{
    switch (op) {
    case Operation::Init: return "Init";
    case Operation::Play: return "Play";
    case Operation::Pause: return "Pause";
    case Operation::Stop: return "Stop";
    case Operation::Remove: return "Remove";
    case Operation::clean: return "clean";
    case Operation::dispose: return "dispose";
    case Operation::AddToScene: return "AddToScene";
    case Operation::RemoveFromScene: return "RemoveFromScene";
    }
    return "";
}

ScriptGameObject::ScriptGameObject(js::Value value) : value_(std::move(value))
{
    if (js::ScriptObject* object = value_.native()) {
        wrapsNative_ = true;
        handle_ = js::ObjectHandle(object);
    }
}

js::Value ScriptGameObject::value() const
{
    // Tested before anything else, so a released object hands out neither the owned wrapper nor
    // the held value.
    if (released()) {
        return js::Value();
    }
    if (owned_) {
        js::Heap* heap = js::Heap::current();
        return heap ? owned_->wrapper(*heap) : js::Value();
    }
    return value_;
}

js::ScriptObject* ScriptGameObject::native() const
{
    if (owned_) {
        return owned_.get();
    }
    return released() ? nullptr : value_.native();
}

std::string_view ScriptGameObject::className() const
{
    if (const js::ScriptObject* object = native()) {
        return object->classTable().name();
    }
    return "Object";
}

std::string ScriptGameObject::text(std::string_view member) const
{
    const js::Value v = value().get(member);
    // Without this test an absent member would read as the word "undefined" instead of an empty
    // text.
    return v.isNullish() ? std::string() : v.toString();
}

std::optional<int> ScriptGameObject::id() const
{
    const js::Value v = value().get("id");
    if (v.isNullish()) {
        return std::nullopt;
    }
    const double n = v.toNumber();
    // An id that is not a finite number counts as none; a fraction is cut, so 7.9 gives 7.
    return std::isfinite(n) ? std::optional<int>(v.toInt32()) : std::nullopt;
}

std::string ScriptGameObject::name() const { return text("name"); }
std::string ScriptGameObject::guid() const { return text("guid"); }

std::optional<std::string> ScriptGameObject::level() const
{
    const js::Value v = value().get("level");
    return v.isNullish() ? std::nullopt : std::optional<std::string>(v.toString());
}

void ScriptGameObject::setLevel(const std::string& level) { value().set("level", js::Value(level)); }

bool ScriptGameObject::hasMember(std::string_view name) const { return value().has(name); }
void ScriptGameObject::setText(std::string_view name, const std::string& text) { value().set(name, js::Value(text)); }

void ScriptGameObject::invoke(std::string_view method)
{
    // Fetched once, so the check and the call work on the same value.
    const js::Value self = value();
    if (self.get(method).isFunction()) {
        self.callMethod(method);
    }
}

bool ScriptGameObject::has(Operation op) const { return value().get(operationName(op)).isFunction(); }

void ScriptGameObject::call(Operation op)
{
    const js::Value self = value();
    if (self.get(operationName(op)).isFunction()) {
        self.callMethod(operationName(op));
    }
}

std::vector<std::shared_ptr<GameObject>> ScriptGameObject::children() const
{
    std::vector<std::shared_ptr<GameObject>> out;
    const js::Value self = value();
    if (!self.get("getChildAt").isFunction()) {
        return out;
    }
    // The count is read once, so a getChildAt() that alters the list does not change the number of
    // rounds. A missing or non-finite count gives no children.
    const double count = self.get("numChildren").toNumber();
    for (int i = 0; std::isfinite(count) && i < count; ++i) {
        const js::Value index(i);
        const js::Value child = self.callMethod("getChildAt", std::span<const js::Value>(&index, 1));
        if (child.isObject()) {
            // Each call makes new wrappers without asking ScriptBridge, so the same script child
            // comes back as a different game object every time; compare the script values, not the
            // pointers.
            out.push_back(std::make_shared<ScriptGameObject>(child));
        }
    }
    return out;
}

bool ScriptGameObject::canHoldChildren() const { return value().get("addChild").isFunction(); }

void ScriptGameObject::addChild(const std::shared_ptr<GameObject>& child)
{
    // A null child or one that is not script-backed is passed over. Ask canHoldChildren()
    // beforehand, as `addChild` is called here without a check.
    if (auto* script = dynamic_cast<ScriptGameObject*>(child.get())) {
        const js::Value v = script->value();
        value().callMethod("addChild", std::span<const js::Value>(&v, 1));
    }
}

void ScriptGameObject::detachFromParent()
{
    const js::Value self = value();
    const js::Value parent = self.get("parent");
    // With no parent, or a parent that has no `removeChild`, nothing happens.
    if (parent.isObject() && parent.get("removeChild").isFunction()) {
        parent.callMethod("removeChild", std::span<const js::Value>(&self, 1));
    }
}

bool ScriptGameObject::hasCollisionBody() const
{
    const js::Value self = value();
    // Script truthiness decides: a member holding null, 0 or false is the same as a missing one.
    return self.get("collision").toBoolean() && self.get("body").toBoolean();
}

// PropertyTweens works through these three: the first admits a property, the second gives the
// start value, the third applies each step.
bool ScriptGameObject::hasProperty(std::string_view name) const { return value().has(name); }
double ScriptGameObject::getNumber(std::string_view name) const { return value().get(name).toNumber(); }
void ScriptGameObject::setNumber(std::string_view name, double number) { value().set(name, js::Value(number)); }

std::optional<ScaledExtents> ScriptGameObject::scaledExtents() const
{
    const js::Value self = value();
    // Only `scaleX` decides whether there is a scale. If `scaleY` is missing it reads as NaN, and
    // the loop at the end turns that axis into 0.
    if (!self.has("scaleX")) {
        return std::nullopt;
    }
    const glm::dvec3 scale(self.get("scaleX").toNumber(), self.get("scaleY").toNumber(), self.get("scaleZ").toNumber());
    auto vec = [](const js::Value& v) {
        return glm::dvec3(v.get("x").toNumber(), v.get("y").toNumber(), v.get("z").toNumber());
    };
    ScaledExtents out;
    // `bounds` takes precedence over the separate `minX` to `maxZ` members, and with neither there
    // is no answer. A bounds minimum of -3 on x with a scale of 2 gives -6.
    if (const js::Value bounds = self.get("bounds"); bounds.isObject()) {
        out.min = vec(bounds.get("min")) * scale;
        out.max = vec(bounds.get("max")) * scale;
    } else if (self.has("minX")) {
        out.min =
            glm::dvec3(self.get("minX").toNumber(), self.get("minY").toNumber(), self.get("minZ").toNumber()) * scale;
        out.max =
            glm::dvec3(self.get("maxX").toNumber(), self.get("maxY").toNumber(), self.get("maxZ").toNumber()) * scale;
    } else {
        return std::nullopt;
    }
    // NaN never reaches the estimate.
    for (int axis = 0; axis < 3; ++axis) {
        // Each end is replaced on its own, and infinities as well: from minus infinity to 5
        // becomes 0 to 5.
        if (!std::isfinite(out.min[axis])) out.min[axis] = 0.0;
        if (!std::isfinite(out.max[axis])) out.max[axis] = 0.0;
    }
    return out;
}

OverlayRegistry* ScriptGameObject::layer() const
{
    // Succeeds only if the native script object is a GameObject too; a plain or released object
    // gives a null pointer, which the cast passes through.
    const auto* object = dynamic_cast<const GameObject*>(native());
    return object ? object->layer() : nullptr;
}

bool ScriptGameObject::hasVisible() const { return value().has("visible"); }
void ScriptGameObject::setVisible(bool visible) { value().set("visible", js::Value(visible)); }

}  // namespace torvane
