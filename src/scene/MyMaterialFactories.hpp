#pragma once

namespace torvane {

class FactoryTable;

// The engine factory of the material records: "material".
class MyMaterialFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
