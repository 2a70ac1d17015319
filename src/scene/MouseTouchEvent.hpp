#pragma once

#include <functional>
#include <cstdint>

#include "engine/Stage.hpp"
#include "scene/PointerEvents.hpp"

namespace torvane {

// Turns the presses on one display object into gestures: a press starts a drag at once (moves
// every stage frame, ends at the pointer's release anywhere on the stage); a release before the
// hold time-out is also a click, a press held past it calls the hold callback instead. Other
// fingers pressed or released during a gesture do not change it.
class MouseTouchEvent {
public:
    struct Callbacks {
        std::function<void()> onClick;
        std::function<void(const PointerInput&)> onDragStart;
        std::function<void()> onDragMove;  // once per stage frame while the drag runs
        std::function<void(const PointerInput&)> onDragEnd;
        std::function<void()> dragActive;  // the press outlived the hold time-out
    };
    static constexpr double defaultTimeOut = 200;

    // `stagePointer` carries the releases and moves of the whole stage; `stage` its frames and
    // timers. Listens on `target` for presses (`pressPhase`) from here on.
    MouseTouchEvent(Stage& stage, PointerEvents& stagePointer, PointerEvents& target, Callbacks callbacks,
                    double mouseTouchTimeOut = defaultTimeOut, PointerPhase pressPhase = PointerPhase::Down);
    ~MouseTouchEvent();
    MouseTouchEvent(const MouseTouchEvent&) = delete;
    MouseTouchEvent& operator=(const MouseTouchEvent&) = delete;

    // While false, presses are left to the target's other listeners.
    bool enabled = true;
    // Stops listening on the target; a gesture under way ends without its callbacks.
    void Dispose();

private:
    void onPress(PointerInput& input);
    void onRelease(PointerInput& input);
    void onMove(PointerInput& input);
    void endDrag(const PointerInput& input);
    void cancelHold();
    void stopWatching();

    Stage& stage_;
    PointerEvents& stagePointer_;
    PointerEvents* target_;
    Callbacks callbacks_;
    double timeOut_;
    PointerEvents::ListenerId pressListener_ = 0;
    PointerEvents::ListenerId releaseListener_ = 0;
    PointerEvents::ListenerId moveListener_ = 0;
    Stage::ListenerId frameListener_ = 0;
    Stage::TimerId holdTimer_ = 0;
    bool dragging_ = false;
    bool clickPending_ = false;
    std::int64_t pointer_ = -1;  // the pointer whose press started the gesture
    glm::vec2 at_{0.0f};
};

}  // namespace torvane
