#pragma once

namespace torvane {

class FactoryTable;

// The engine factories of the scene lights: "pointlight" and "directionallight".
class LightFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
