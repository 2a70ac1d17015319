#pragma once

#include <memory>
#include <vector>

#include "engine/GameObject.hpp"

namespace pugi {
class xml_node;
}

namespace torvane {

class MyJoystick;
class OverlayLayer;
class TorvaneEngine;

// The joystick and key buttons the engine adds on `frontLayer2` for a game that reads keys but
// places no on-screen controls of its own, so that it can be played on a touch screen.
class OnScreenControls {
public:
    static constexpr int kMaxKeyButtons = 6;

    // Empties the layer, then adds what the document calls for, all under id 0. Answers the
    // controls added, the joystick first.
    static std::vector<GameObjectPtr> AddControls(const pugi::xml_node& document, OverlayLayer& frontLayer2,
                                                  TorvaneEngine* engine,
                                                  std::shared_ptr<MyJoystick> joystick = nullptr);
};

}  // namespace torvane
