#pragma once

namespace torvane {

class FactoryTable;

// The makers of the merge group, the sub-model and the vehicle.
class ContainerFactories {
public:
    static void addTo(FactoryTable& table);
};

}  // namespace torvane
