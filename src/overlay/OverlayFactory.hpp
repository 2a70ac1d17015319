#pragma once

namespace torvane {

class FactoryTable;
class Stage;

// The engine factories of the overlay's own objects: "joystick", "roundbutton" and "message"
// (the engine keeps the one message line it is given and hands it out again). Each object is
// owned by the script value the engine hands out, as every factory object is.
class OverlayFactory {
public:
    static void addTo(FactoryTable& table, Stage& stage);
};

}  // namespace torvane
