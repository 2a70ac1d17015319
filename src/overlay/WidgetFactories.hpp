#pragma once

namespace torvane {

class FactoryTable;

// The engine factories of the script widgets and the `dialog` command: "button", "label",
// "textinput", "list", "rectangle", "image", "container" and "dialog". Each object is owned by
// the script value the engine hands out, as every factory object is.
class WidgetFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
