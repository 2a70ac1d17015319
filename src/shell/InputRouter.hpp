#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/app/InputEvents.hpp"
#include "scene/PointerEvents.hpp"

namespace torvane {

namespace scene3d {
class View;
}
class OverlayLayer;
class TorvaneEngine;

// Hands the stage's input to the player's parts. Every touch and press reaches every started
// overlay layer, front set first, each hit-testing it against its own objects, and the 3D
// view's picking, which follows one pointer at a time: no layer takes a touch away from the
// others (a control that cares, as the camera controller does for the joystick, asks). Keys,
// the mouse buttons and tilt go to the engine's input state, the back key to the shell. The
// stage's pointer channel hears every press, move and release; the view's hears those of the
// pointer the view follows, its hover moves and the pointer leaving it.
class InputRouter {
public:
    // The engine is asked for on every event: it is made after the router and may be rebuilt.
    explicit InputRouter(std::function<TorvaneEngine*()> engine);

    // Front layers top first (frontLayer3, frontLayer2, frontLayer1); back layers top first.
    // Presses in progress are forgotten.
    void setOverlay(std::vector<OverlayLayer*> front, std::vector<OverlayLayer*> back);
    void setView(scene3d::View* view);
    // The channels the camera's look and the gizmo listen on; either may be null.
    void setPointerChannels(std::shared_ptr<PointerEvents> stage, std::shared_ptr<PointerEvents> view);
    std::function<void()> onBack;
    // Asked first for every key; answering true keeps the key from the game.
    std::function<bool(const app::KeyEvent&)> onKey;

    void handle(const app::InputEvent& event);

private:
    static constexpr std::int64_t kMouse = -1;

    void begin(std::int64_t pointer, glm::vec2 at, const app::InputEvent& event);
    void move(std::int64_t pointer, glm::vec2 at, const app::InputEvent& event);
    void end(std::int64_t pointer, glm::vec2 at, const app::InputEvent& event, bool cancelled);
    void hover(glm::vec2 at, const app::InputEvent& event);
    void toLayers(const app::InputEvent& event);
    // The first of `layers` that is live for touches and has a 2D object under the point.
    OverlayLayer* layerTaking(const std::vector<OverlayLayer*>& layers, glm::vec2 at) const;
    bool takesTouches(OverlayLayer& layer) const;
    void mouseButton(bool primary, bool down);
    void toStage(PointerPhase phase, std::int64_t pointer, glm::vec2 at, glm::vec2 movement = {});
    void toView(PointerPhase phase, std::int64_t pointer, glm::vec2 at, glm::vec2 movement = {});

    std::function<TorvaneEngine*()> engine_;
    std::vector<OverlayLayer*> front_;
    std::vector<OverlayLayer*> back_;
    scene3d::View* view_ = nullptr;
    std::shared_ptr<PointerEvents> stageChannel_;
    std::shared_ptr<PointerEvents> viewChannel_;
    std::set<std::int64_t> presses_;  // pointers down
    // The 3D view follows one pointer at a time; the first finger down stands for the mouse.
    std::optional<std::int64_t> viewPointer_;
    std::optional<std::int64_t> primaryFinger_;
    glm::vec2 pointer_{0.0f};
};

}  // namespace torvane
