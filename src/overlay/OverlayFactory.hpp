#pragma once

#include <string>

#include "engine/services/ObjectFactory.hpp"

namespace torvane {

class Stage;

// The engine factories of the overlay's own objects: "joystick", "roundbutton" and "message".
// The engine keeps the one message line it is given and hands it out again.
class OverlayFactory final : public ObjectFactory {
public:
    explicit OverlayFactory(Stage& stage) : stage_(stage) {}
    GameObjectPtr make(const std::string& factoryName) override;

private:
    Stage& stage_;
};

}  // namespace torvane
