#pragma once

namespace torvane {

class FactoryTable;

// The engine factories of loaded models: "model" and "charictar" (a model that scripts then
// make a character).
class MyModelFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
