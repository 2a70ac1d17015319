#pragma once

namespace torvane {

class FactoryTable;

// The engine factories of the scenery objects: "terrain", "water", "sprite3d" and "label3d".
class SceneryFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
