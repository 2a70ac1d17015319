#pragma once

namespace torvane {

class FactoryTable;

// The engine factories of the scene's surroundings: "fog" and "skybox".
class EnvironmentFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
