#pragma once

namespace torvane {

class FactoryTable;

// The engine factories of the multiplayer panels: "chat" and "playersscores".
class PanelFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
