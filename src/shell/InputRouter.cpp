/*
 * Takes one input event at a time and fans it out to the engine, the overlay layers, the 3D view
 * and the two pointer channels. Mouse and fingers share one path: a press enters `presses_` in
 * begin, and move and end ignore a pointer that is not in that set. The view is tied to a single
 * pointer through `viewPointer_`, which a press claims and its release frees. Replacing the layers
 * or the view clears both, so a pointer still held then stays unheard by layers and view until it
 * is pressed again.
 */
#include "shell/InputRouter.hpp"

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/TorvaneEngine.hpp"
#include "overlay/OverlayLayer.hpp"
#include "platform/scene3d/View.hpp"

namespace torvane {

InputRouter::InputRouter(std::function<TorvaneEngine*()> engine) : engine_(std::move(engine)) {}

void InputRouter::setOverlay(std::vector<OverlayLayer*> front, std::vector<OverlayLayer*> back)
{
    front_ = std::move(front);
    back_ = std::move(back);
    // `primaryFinger_` is kept on purpose of the engine's button state: when that finger lifts,
    // the engine still gets its mouse release, although end ignores the pointer.
    presses_.clear();
    viewPointer_.reset();
}

void InputRouter::setView(scene3d::View* view)
{
    view_ = view;
    presses_.clear();
    viewPointer_.reset();
}

void InputRouter::setPointerChannels(std::shared_ptr<PointerEvents> stage, std::shared_ptr<PointerEvents> view)
{
    stageChannel_ = std::move(stage);
    viewChannel_ = std::move(view);
}

void InputRouter::toStage(PointerPhase phase, std::int64_t pointer, glm::vec2 at, glm::vec2 movement)
{
    if (stageChannel_) {
        stageChannel_->dispatch(phase, PointerInput{at, movement, pointer});
    }
}

void InputRouter::toView(PointerPhase phase, std::int64_t pointer, glm::vec2 at, glm::vec2 movement)
{
    if (viewChannel_) {
        viewChannel_->dispatch(phase, PointerInput{at, movement, pointer});
    }
}

// A layer that handles itself (`autoHandle` false) takes touches whatever the engine does, and in
// edit mode so does every started layer with components. The rest need Play or Pause; with no
// engine the status counts as Stop, so they refuse.
bool InputRouter::takesTouches(OverlayLayer& layer) const
{
    if (!layer.started() || !layer.hasComponents()) {
        return false;
    }
    // A layer takes touches only while it is drawn, since its touches are processed then.
    const TorvaneEngine* engine = engine_ ? engine_() : nullptr;
    if (!layer.autoHandle() || (engine && engine->editMode())) {
        return true;
    }
    const PlayStatus status = engine ? engine->playStatus() : PlayStatus::Stop;
    return status == PlayStatus::Play || status == PlayStatus::Pause;
}

OverlayLayer* InputRouter::layerTaking(const std::vector<OverlayLayer*>& layers, glm::vec2 at) const
{
    for (OverlayLayer* layer : layers) {
        if (!layer || !takesTouches(*layer)) {
            continue;
        }
        display2d::Stage2D& stage = layer->stage();
        const glm::dvec2 logical = stage.toLogical(at.x, at.y);
        display2d::Sprite& root = stage.root();
        // The point is mapped twice: from stage to logical coordinates, then through the inverse
        // of the root's matrix into the root's own space, where hitTest is asked. The third
        // coordinate of 1 lets the matrix's translation take part.
        const glm::dvec3 local = glm::inverse(root.transformationMatrix()) * glm::dvec3(logical, 1.0);
        if (root.hitTest({local.x, local.y})) {
            return layer;
        }
    }
    return nullptr;
}

void InputRouter::mouseButton(bool primary, bool down)
{
    if (TorvaneEngine* engine = engine_ ? engine_() : nullptr) {
        if (primary) {
            engine->OnMouseDown(down);
        } else {
            engine->OnRightMouseDown(down);
        }
    }
}

void InputRouter::toLayers(const app::InputEvent& event)
{
    // The layers do not shield each other: each started layer hit-tests the touch itself.
    for (const auto* layers : {&front_, &back_}) {
        for (OverlayLayer* layer : *layers) {
            if (layer && takesTouches(*layer)) layer->handleInput(event);
        }
    }
}

void InputRouter::begin(std::int64_t pointer, glm::vec2 at, const app::InputEvent& event)
{
    // A press whose release never came is dropped first.
    if (presses_.erase(pointer) != 0 && viewPointer_ == pointer) {
        viewPointer_.reset();
        if (view_) view_->pointerLeave();
        toView(PointerPhase::Leave, pointer, at);
    }
    presses_.insert(pointer);
    toLayers(event);
    // The view's picking hears the same touches; it follows one pointer at a time.
    if (view_ && !viewPointer_) {
        viewPointer_ = pointer;
        view_->pointerDown(at);
        toView(PointerPhase::Down, pointer, at);
    }
}

void InputRouter::move(std::int64_t pointer, glm::vec2 at, const app::InputEvent& event)
{
    // A move without a known press stops here, so layers and view do not see a drag whose start
    // they missed.
    if (!presses_.contains(pointer)) {
        return;
    }
    toLayers(event);
    if (view_ && viewPointer_ == pointer) {
        view_->pointerMove(at);
        toView(PointerPhase::Move, pointer, at);
    }
}

void InputRouter::end(std::int64_t pointer, glm::vec2 at, const app::InputEvent& event, bool cancelled)
{
    if (presses_.erase(pointer) == 0) {
        return;  // pressed before the router listened
    }
    toLayers(event);
    // Layers have heard the release by now; the view is told only about the pointer it follows.
    if (viewPointer_ != pointer) {
        return;
    }
    viewPointer_.reset();
    if (!view_) {
        return;
    }
    if (cancelled) {
        view_->pointerLeave();  // no click for a touch the system took back
        toView(PointerPhase::Leave, pointer, at);
    } else {
        view_->pointerUp(at);
        toView(PointerPhase::Up, pointer, at);
    }
}

void InputRouter::hover(glm::vec2 at, const app::InputEvent& event)
{
    // Every layer hears the hover, so the object it leaves gets its out event; so does the
    // view, whatever lies over it.
    for (const auto* layers : {&front_, &back_}) {
        for (OverlayLayer* layer : *layers) {
            if (layer) layer->handleInput(event);
        }
    }
    // The mouse can hover while a finger is down; the view then keeps to the finger and ignores
    // the hover.
    if (!view_ || viewPointer_) {
        return;
    }
    view_->pointerMove(at);
    toView(PointerPhase::Move, kMouse, at);
}

void InputRouter::handle(const app::InputEvent& event)
{
    TorvaneEngine* engine = engine_ ? engine_() : nullptr;
    if (const auto* key = std::get_if<app::KeyEvent>(&event)) {
        // This runs before the engine check, so the shell gets its keys even while no engine
        // exists.
        if (onKey && onKey(*key)) return;
        if (!engine) return;
        if (key->down) {
            engine->OnKeyDown(key->keyCode);
        } else {
            engine->OnKeyUp(key->keyCode);
        }
    } else if (const auto* button = std::get_if<app::PointerButtonEvent>(&event)) {
        const glm::vec2 at(button->x, button->y);
        pointer_ = at;
        // The middle button only updates the pointer position. The secondary one gets as far as
        // the engine's button state, and the primary one alone becomes a press for layers, view
        // and stage channel.
        if (button->button == app::PointerButton::Middle) return;
        const bool primary = button->button == app::PointerButton::Primary;
        mouseButton(primary, button->down);
        if (!primary) return;
        // On press and release alike, layers and view hear the event before the stage channel
        // does.
        if (button->down) {
            begin(kMouse, at, event);
            toStage(PointerPhase::Down, kMouse, at);
        } else {
            end(kMouse, at, event, false);
            toStage(PointerPhase::Up, kMouse, at);
        }
    } else if (const auto* motion = std::get_if<app::PointerMotionEvent>(&event)) {
        const glm::vec2 at(motion->x, motion->y);
        pointer_ = at;
        // A mouse that moves with its button up has no press to follow, so it counts as a hover;
        // the stage channel hears the move in both cases.
        if (presses_.contains(kMouse)) {
            move(kMouse, at, event);
        } else {
            hover(at, event);
        }
        toStage(PointerPhase::Move, kMouse, at, {motion->dx, motion->dy});
    } else if (const auto* wheel = std::get_if<app::WheelEvent>(&event)) {
        // The wheel acts at the last mouse position, which touches do not change. A front layer
        // with an object under that point keeps it from the view; back layers do not.
        if (view_ && !layerTaking(front_, pointer_)) view_->pointerWheel(pointer_, wheel->dy);
    } else if (const auto* touch = std::get_if<app::TouchEvent>(&event)) {
        const glm::vec2 at(touch->x, touch->y);
        // Finger ids never meet the mouse's own.
        const std::int64_t pointer = touch->fingerId < 0 ? touch->fingerId - 1 : touch->fingerId;
        switch (touch->phase) {
        case app::TouchPhase::Down:
            // Further fingers do not press the mouse button again. If the first finger lifts while
            // a second stays down, the button is released, and the next finger to go down becomes
            // the primary one.
            if (!primaryFinger_) {
                primaryFinger_ = pointer;
                mouseButton(true, true);
            }
            begin(pointer, at, event);
            toStage(PointerPhase::Down, pointer, at);
            break;
        case app::TouchPhase::Move:
            move(pointer, at, event);
            toStage(PointerPhase::Move, pointer, at);
            break;
        case app::TouchPhase::Up:
        case app::TouchPhase::Cancel:
            end(pointer, at, event, touch->phase == app::TouchPhase::Cancel);
            // The stage channel gets an Up for a cancelled touch too, whereas end gives the view's
            // channel a Leave.
            toStage(PointerPhase::Up, pointer, at);
            if (primaryFinger_ == pointer) {
                primaryFinger_.reset();
                mouseButton(true, false);
            }
            break;
        }
    } else if (std::holds_alternative<app::BackEvent>(event)) {
        if (onBack) onBack();
    } else if (const auto* tilt = std::get_if<app::AccelerometerEvent>(&event)) {
        if (!engine) return;
        // Only a device with the sensor sends samples.
        engine->accelerometer.setSupported(true);
        engine->accelerometer.update(tilt->x, tilt->y, tilt->z);
    }
}

}  // namespace torvane
