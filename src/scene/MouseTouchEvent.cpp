/*
 * Tells clicks, holds and drags apart from the press, move and release of one pointer. A press on
 * the target starts listening on the stage, so the gesture is followed outside the target too. A
 * release before the time-out is a click, however far the pointer moved; after it the click is
 * lost and dragActive is called. A non-zero releaseListener_ marks a gesture under way.
 */
#include "scene/MouseTouchEvent.hpp"

#include <glm/geometric.hpp>

namespace torvane {

MouseTouchEvent::MouseTouchEvent(Stage& stage, PointerEvents& stagePointer, PointerEvents& target, Callbacks callbacks,
                                 double mouseTouchTimeOut, PointerPhase pressPhase)
    : stage_(stage), stagePointer_(stagePointer), target_(&target), callbacks_(std::move(callbacks)),
      timeOut_(mouseTouchTimeOut)
{
    pressListener_ = target.on(pressPhase, [this](PointerInput& input) { onPress(input); });
}

MouseTouchEvent::~MouseTouchEvent() { Dispose(); }

void MouseTouchEvent::Dispose()
{
    // Clearing the target lets the destructor call this again after an explicit Dispose.
    if (target_) {
        target_->off(pressListener_);
        target_ = nullptr;
    }
    stopWatching();
    cancelHold();
}

void MouseTouchEvent::onPress(PointerInput& input)
{
    if (!enabled) {
        return;
    }
    // Second fingers are stopped here too, while a disabled object lets the press through.
    input.stopImmediatePropagation();
    if (releaseListener_ != 0) {
        return;  // another finger on a gesture under way
    }
    pointer_ = input.pointer;
    at_ = input.stage;
    releaseListener_ = stagePointer_.on(PointerPhase::Up, [this](PointerInput& e) { onRelease(e); });
    moveListener_ = stagePointer_.on(PointerPhase::Move, [this](PointerInput& e) { onMove(e); });
    if (callbacks_.onDragStart) {
        dragging_ = true;
        callbacks_.onDragStart(input);
        if (callbacks_.onDragMove && releaseListener_ != 0) {
            // Drag moves are reported once a frame, not once per pointer move; onMove merely
            // stores the place.
            frameListener_ = stage_.addListener("enterFrame", [this] {
                if (callbacks_.onDragMove) {
                    callbacks_.onDragMove();
                }
            });
        }
    }
    if (releaseListener_ == 0) {
        return;  // the drag start disposed of us
    }
    clickPending_ = true;
    holdTimer_ = stage_.setTimeout(timeOut_, [this] {
        // Zeroed first, so that cancelHold, if reached from dragActive, does not cancel a timer
        // that has already fired.
        holdTimer_ = 0;
        clickPending_ = false;
        if (callbacks_.dragActive) {
            callbacks_.dragActive();
        }
    });
}

void MouseTouchEvent::onMove(PointerInput& input)
{
    if (input.pointer == pointer_) {
        at_ = input.stage;
    }
}

void MouseTouchEvent::onRelease(PointerInput& input)
{
    if (input.pointer != pointer_) {
        return;  // a finger that is not part of this gesture
    }
    // Read now, because cancelHold clears the flag before onClick is reached.
    const bool click = clickPending_;
    // Listening ends before the callbacks run, so no drag move can follow the drag's end.
    stopWatching();
    if (dragging_) {
        endDrag(input);
    }
    cancelHold();
    if (click && callbacks_.onClick) {
        callbacks_.onClick();
    }
}

void MouseTouchEvent::endDrag(const PointerInput& input)
{
    dragging_ = false;
    if (callbacks_.onDragEnd) {
        callbacks_.onDragEnd(input);
    }
}

void MouseTouchEvent::cancelHold()
{
    clickPending_ = false;
    if (holdTimer_ != 0) {
        stage_.cancelTimeout(holdTimer_);
        holdTimer_ = 0;
    }
}

void MouseTouchEvent::stopWatching()
{
    if (frameListener_ != 0) {
        stage_.removeListener(frameListener_);
        frameListener_ = 0;
    }
    if (releaseListener_ != 0) {
        stagePointer_.off(releaseListener_);
        stagePointer_.off(moveListener_);
        // The two stage listeners are added and removed together, so testing one is enough.
        releaseListener_ = moveListener_ = 0;
    }
}

}  // namespace torvane
