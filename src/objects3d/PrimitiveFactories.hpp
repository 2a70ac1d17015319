#pragma once

namespace torvane {

class FactoryTable;

// The engine factories of the primitives: "cube", "sphere", "cylinder", "cone", "torus",
// "plane" and "group".
class PrimitiveFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
