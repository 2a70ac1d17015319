/*
 * Forms the base of the 2D widgets: it maps script properties onto a display object, converts
 * between layer and 3D-view coordinates, and runs event objects on touches. AddEventListener()
 * records a listener against the widget's inner component and attaches it at once only if the
 * engine is playing or running. Play() and Pause() then attach and detach the recorded listeners
 * without forgetting them. dispose() drops them all, takes the widget off its parent and bars new
 * listeners.
 */
#include "overlay/MySprite.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include <spdlog/spdlog.h>

#include "engine/ScriptEvent.hpp"
#include "engine/ScriptGameObject.hpp"
#include "engine/TorvaneEngine.hpp"
#include "overlay/OverlayLayer.hpp"
#include "platform/display2d/TouchEvent.hpp"

namespace torvane {

namespace {

using display2d::TouchPhase;

// Runs the event object's `event` for the touch phases its pointer type stands for: at most
// once per touch event.
void answerTouch(const std::string& type, const EventObjectPtr& func, const display2d::DisplayObject& on,
                 display2d::TouchEvent& event)
{
    const auto fire = [&] { func->event(nullptr); };
    // Hovering is settled first and ends the matter: while a touch hovers over the object, only an
    // over listener runs.
    if (event.getTouch(on, TouchPhase::Hover)) {
        if (type == "mouseOver3d") {
            fire();
        }
        return;
    }
    // Reached when no touch hovers over the object, so an out listener also runs for events that
    // carry a press, a move or a release.
    if (type == "mouseOut3d") {
        fire();
        return;
    }
    // A release is tested before a press or move. If one finger lifts while another moves, click
    // and up listeners run and move listeners do not.
    if (event.getTouch(on, TouchPhase::Ended)) {
        if (type == "click3d" || type == "mouseUp3d") {
            fire();
        }
        return;
    }
    if (event.getTouch(on, TouchPhase::Began) || event.getTouch(on, TouchPhase::Moved)) {
        // Down and move listeners are treated alike: both run on a press and again on each move.
        if (type == "mouseMove3d" || type == "mouseDown3d") {
            fire();
        }
    }
}

}  // namespace

// Maps the event names used by scripts to the internal types answerTouch() compares. Several names
// may share a type: "Touch End" and "Mouse Up" both become mouseUp3d. AddEventListener() ignores a
// name not found here.
const std::map<std::string, std::string>& MySprite::eventTypes()
{
    static const std::map<std::string, std::string> table{
        {"Mouse Over", "mouseOver3d"},     {"Mouse Out", "mouseOut3d"},     {"Mouse Up", "mouseUp3d"},
        {"Mouse Down", "mouseDown3d"},     {"Mouse Move", "mouseMove3d"},   {"Click", "click3d"},
        {"Double Click", "doubleClick3d"}, {"Mouse Wheel", "mouseWheel3d"}, {"Touch End", "mouseUp3d"},
        {"Touch Begin", "mouseDown3d"},    {"Touch Move", "mouseMove3d"},
    };
    return table;
}

// Finds the sprite behind a game object, which is either the object itself or the native part of a
// script-defined object. Gives null for a null pointer and for objects that are neither.
MySprite* MySprite::from(const GameObject* object)
{
    if (auto* sprite = dynamic_cast<const MySprite*>(object)) {
        return const_cast<MySprite*>(sprite);
    }
    if (auto* script = dynamic_cast<const ScriptGameObject*>(object)) {
        return dynamic_cast<MySprite*>(script->native());
    }
    return nullptr;
}

// A null engine falls back to the global one. That may be null too, so later uses test engine_
// first.
MySprite::MySprite(TorvaneEngine* engine) : engine_(engine ? engine : TorvaneEngine::GetEngine()) {}

MySprite::~MySprite()
{
    // The component is shared and may outlive this sprite, so its touch listeners are taken off
    // here.
    for (auto& [key, listener] : eventList_) {
        detach(listener);
    }
}

const js::ClassTable& MySprite::table()
{
    static const js::ClassTable t =
        js::ClassBuilder<MySprite>("MySprite")
            .property("id", &MySprite::idValue, &MySprite::setId)
            .property(
                "name", [](MySprite& s) { return s.name(); }, &MySprite::setName)
            .property(
                "guid", [](MySprite& s) { return s.guidValue(); }, &MySprite::setGuid)
            .property(
                "originalGuid", [](MySprite& s) { return s.originalGuid(); }, &MySprite::setOriginalGuid)
            .field("xmlNode", &MySprite::xmlNode)
            .property("x", &MySprite::x, &MySprite::setX)
            .property("y", &MySprite::y, &MySprite::setY)
            .property("alpha", &MySprite::alpha, &MySprite::setAlpha)
            .property("visible", &MySprite::isVisible, [](MySprite& s, bool v) { s.setVisible(v); })
            .property("rotation", &MySprite::rotation, &MySprite::setRotation)
            .property(
                "scaleX", [](MySprite& s) { return s.display_->scaleX(); },
                [](MySprite& s, double v) {
                    // Infinity is refused as well as NaN, so a bad script value leaves the last
                    // good scale in place.
                    if (std::isfinite(v)) s.display_->setScaleX(v);
                })
            .property(
                "scaleY", [](MySprite& s) { return s.display_->scaleY(); },
                [](MySprite& s, double v) {
                    if (std::isfinite(v)) s.display_->setScaleY(v);
                })
            .property(
                "width", [](MySprite& s) { return s.width(); }, [](MySprite& s, double v) { s.setWidth(v); })
            .property(
                "height", [](MySprite& s) { return s.height(); }, [](MySprite& s, double v) { s.setHeight(v); })
            .property(
                "pivotX", [](MySprite& s) { return s.display_->pivotX(); },
                [](MySprite& s, double v) {
                    if (std::isfinite(v)) s.display_->setPivot(v, s.display_->pivotY());
                })
            .property(
                "pivotY", [](MySprite& s) { return s.display_->pivotY(); },
                [](MySprite& s, double v) {
                    if (std::isfinite(v)) s.display_->setPivot(s.display_->pivotX(), v);
                })
            .readOnly("layer", [](MySprite& s) { return s.layer_; })
            .readOnly("scenePosition",
                      [](MySprite& s) {
                          js::Heap* heap = js::Heap::current();
                          if (!heap) {
                              return js::Value::null();
                          }
                          js::Value out = heap->makeObject();
                          out.set("x", s.x());
                          out.set("y", s.y());
                          // A 2D object has no depth in the scene, so z is NaN; x and y are the
                          // plain layer coordinates.
                          out.set("z", std::nan(""));
                          return out;
                      })
            .property("realX", &MySprite::realX, &MySprite::setRealX)
            .property("realY", &MySprite::realY, &MySprite::setRealY)
            .property("targetDepth", &MySprite::targetDepth, &MySprite::setTargetDepth)
            .readOnly("position",
                      [](MySprite& s) {
                          const auto p = s.position();
                          js::Heap* heap = js::Heap::current();
                          if (!p || !heap) {
                              return js::Value::null();
                          }
                          js::Value out = heap->makeObject();
                          out.set("x", static_cast<double>(p->x));
                          out.set("y", static_cast<double>(p->y));
                          out.set("z", static_cast<double>(p->z));
                          return out;
                      })
            .method("AddEventListener",
                    [](MySprite& s, const js::CallArgs& args) {
                        EventObjectPtr event;
                        if (s.engine()) {
                            // The engine's bridge converts the script value when there is an
                            // engine; otherwise an object is wrapped directly. If neither yields
                            // an event, the null pointer makes AddEventListener() return without
                            // doing anything.
                            event = s.engine()->scriptBridge().toEvent(args[1]);
                        } else if (args[1].isObject()) {
                            event = std::make_shared<ScriptEvent>(args[1]);
                        }
                        s.AddEventListener(args[0].toString(), event);
                    })
            .method("Play", &MySprite::Play)
            .method("Pause", &MySprite::Pause)
            .method("Stop", &MySprite::Stop)
            .method("Remove", &MySprite::Remove)
            .method("dispose", &MySprite::dispose)
            .build();
    return t;
}

void MySprite::setX(double x)
{
    // NaN keeps the old position, which also makes it harmless to write back a realX read while
    // there was no scale.
    if (!std::isnan(x)) {
        display_->setX(x);
    }
}

void MySprite::setY(double y)
{
    if (!std::isnan(y)) {
        display_->setY(y);
    }
}

// Scripts work in degrees and the display object in radians, so 90 here is pi/2 there.
// setRotation() does the reverse.
double MySprite::rotation() const { return display_->rotation() * 180.0 / std::numbers::pi; }

void MySprite::setRotation(double degrees) { display_->setRotation(degrees * std::numbers::pi / 180.0); }

double MySprite::viewWidth() const
{
    TorvaneEngine* e = engine_;
    // Zero means there is no engine or no view. The real-coordinate methods test for it before
    // they scale or divide.
    return e && e->services().view ? e->services().view->width() : 0.0;
}

double MySprite::viewHeight() const
{
    TorvaneEngine* e = engine_;
    return e && e->services().view ? e->services().view->height() : 0.0;
}

// Design units against 3D-view pixels; without a layer or a view there is no scale to use.
double MySprite::realX() const
{
    if (!layer_ || viewWidth() <= 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // With a view 1024 wide and a logical width of 800, x = 400 gives 400 * 1024 / 800 = 512.
    return x() * viewWidth() / layer_->stage().logicalWidth();
}

void MySprite::setRealX(double value)
{
    if (layer_ && viewWidth() > 0) {
        // The inverse of realX(): in the same setting 512 gives 512 * 800 / 1024 = 400. Without a
        // layer or a view the call changes nothing.
        setX(value * layer_->stage().logicalWidth() / viewWidth());
    }
}

double MySprite::realY() const
{
    if (!layer_ || viewHeight() <= 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return y() * viewHeight() / layer_->stage().logicalHeight();
}

void MySprite::setRealY(double value)
{
    if (layer_ && viewHeight() > 0) {
        setY(value * layer_->stage().logicalHeight() / viewHeight());
    }
}

std::optional<glm::vec3> MySprite::position() const
{
    const double px = realX(), py = realY();
    // This test also guards the line below: finite values mean that the layer, the engine and the
    // view were all found, so the pointers can be followed without further checks.
    if (!std::isfinite(px) || !std::isfinite(py)) {
        return std::nullopt;
    }
    return engine_->services().view->unproject(px, py, targetDepth_);
}

bool MySprite::inPlayOrRunning() const
{
    const TorvaneEngine* e = engine_;
    return e && (e->playStatus() == PlayStatus::Play || e->playStatus() == PlayStatus::Running);
}

void MySprite::AddEventListener(const std::string& eventType, const EventObjectPtr& eventClass, bool /*repeat*/)
{
    if (!eventClass || released_) {
        return;
    }
    const auto type = eventTypes().find(eventType);
    // The event object's identity is the key, so each object is registered once per sprite. Adding
    // the same one again, even for another event type, is ignored and the first registration
    // stands.
    if (type == eventTypes().end() || eventList_.contains(eventClass->identity())) {
        return;
    }
    const display2d::DisplayObjectPtr inner = component();
    if (!inner) {
        return;  // e.g. an image whose picture has not loaded yet
    }
    // Remembered weakly: the sprite's listeners do not keep the component alive, and attach() and
    // detach() work on the same object.
    inner_ = inner;
    inner->setTouchable(true);
    Listener& listener = eventList_[eventClass->identity()] = Listener{type->second, eventClass, 0};
    // Outside play the listener is only recorded, with attached at 0; the next Play() attaches it.
    if (inPlayOrRunning()) {
        attach(listener);
    }
}

void MySprite::attach(Listener& listener)
{
    const auto inner = inner_.lock();
    if (!inner || listener.attached != 0) {
        return;  // attached once, however often Play comes
    }
    // The lambda is stored in the object it refers to, so a strong pointer here would make the
    // object keep itself alive.
    std::weak_ptr<display2d::DisplayObject> on = inner;
    listener.attached =
        inner->addTouchListener([type = listener.type, func = listener.func, on](display2d::TouchEvent& event) {
            if (const auto target = on.lock()) {
                answerTouch(type, func, *target, event);
            }
        });
}

void MySprite::detach(Listener& listener)
{
    if (listener.attached == 0) {
        return;
    }
    if (const auto inner = inner_.lock()) {
        inner->removeTouchListener(listener.attached);
    }
    // Reset even if the component has gone, so the entry reads as detached and a later attach() is
    // not turned away.
    listener.attached = 0;
}

void MySprite::Play()
{
    // Nothing to do if no listener was ever recorded or the component has since been destroyed.
    if (inner_.expired()) {
        return;
    }
    for (auto& [key, listener] : eventList_) {
        // Each listener has its own try block, so one failure does not keep the rest from being
        // attached.
        try {
            attach(listener);
        } catch (const std::exception& error) {
            spdlog::debug("Error while adding event: {}", error.what());
        }
    }
}

void MySprite::Pause()
{
    if (inner_.expired()) {
        return;
    }
    for (auto& [key, listener] : eventList_) {
        try {
            // Only the touch listener goes; the entry stays in eventList_, which lets Play()
            // attach it again.
            detach(listener);
        } catch (const std::exception& error) {
            spdlog::debug("Error while removing event: {}", error.what());
        }
    }
}

void MySprite::detachFromParent()
{
    const GameObjectPtr keep = display_->takeOwner();  // we may be its last holder
    display_->removeFromParent();
}

void MySprite::dispose()
{
    // The reference taken from the display object keeps this sprite alive to the end of the
    // function. Without it, removal from the parent could free the sprite before released_ is
    // written.
    const GameObjectPtr keep = display_->takeOwner();
    for (auto& [key, listener] : eventList_) {
        // Detaching comes before clearing the list and resetting inner_, because it needs both the
        // stored listener id and the component.
        detach(listener);
    }
    eventList_.clear();
    inner_.reset();
    display_->removeChildren();
    display_->removeFromParent();
    // From here on AddEventListener() refuses new listeners.
    released_ = true;
}

bool MySprite::has(Operation op) const
{
    // Must list the same operations as call(), which silently ignores the ones it does not know.
    switch (op) {
    case Operation::Play:
    case Operation::Pause:
    case Operation::Stop:
    case Operation::Remove:
    case Operation::dispose: return true;
    default: return false;
    }
}

void MySprite::call(Operation op)
{
    switch (op) {
    case Operation::Play: Play(); break;
    case Operation::Pause: Pause(); break;
    case Operation::Stop: Stop(); break;
    case Operation::Remove: Remove(); break;
    case Operation::dispose: dispose(); break;
    default: break;
    }
}

bool MySprite::hasProperty(std::string_view name) const
{
    // These names have to match the branches of getNumber() and setNumber(). An unknown name reads
    // as 0.0 there, the same as a real zero, so this is the way to tell them apart.
    return name == "x" || name == "y" || name == "alpha" || name == "rotation" || name == "scaleX" || name == "scaleY";
}

double MySprite::getNumber(std::string_view name) const
{
    if (name == "x") return x();
    if (name == "y") return y();
    if (name == "alpha") return alpha();
    if (name == "rotation") return rotation();
    if (name == "scaleX") return display_->scaleX();
    if (name == "scaleY") return display_->scaleY();
    return 0.0;
}

void MySprite::setNumber(std::string_view name, double value)
{
    // NaN is dropped here for every name, since the scale and rotation branches below have no test
    // of their own.
    if (std::isnan(value)) {
        return;
    }
    if (name == "x")
        setX(value);
    else if (name == "y")
        setY(value);
    else if (name == "alpha")
        setAlpha(value);
    else if (name == "rotation")
        setRotation(value);
    else if (name == "scaleX")
        display_->setScaleX(value);
    else if (name == "scaleY")
        display_->setScaleY(value);
}

OverlayRegistry* MySprite::layer() const { return layer_; }

}  // namespace torvane
