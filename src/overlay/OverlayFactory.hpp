#pragma once

#include <string>

#include "engine/services/ObjectFactory.hpp"

namespace torvane {

class FactoryTable;
class Stage;

// The engine factories of the overlay's own objects: "joystick", "roundbutton" and "message"
// (the engine keeps the one message line it is given and hands it out again). Each object is
// owned by the script value the engine hands out, as every factory object is.
class OverlayFactory final : public ObjectFactory {
public:
    explicit OverlayFactory(Stage& stage) : stage_(stage) {}
    // Null for a name it does not make.
    GameObjectPtr make(const std::string& factoryName) override;

    // Adds the three makers to the engine's table.
    static void addTo(FactoryTable& table, Stage& stage);

private:
    Stage& stage_;
};

}  // namespace torvane
