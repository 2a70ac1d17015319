/*
 * Registers a maker under each of the names "merge", "submodel" and "vehicle"; every call of a
 * maker builds a new shared object.
 */
#include "objects3d/ContainerFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "objects3d/MyMerge.hpp"
#include "objects3d/MySubModel.hpp"
#include "objects3d/MyVehicle.hpp"

namespace torvane {

void ContainerFactories::addTo(FactoryTable& table)
{
    table.add("merge", [] { return std::make_shared<MyMerge>(); });
    table.add("submodel", [] { return std::make_shared<MySubModel>(); });
    table.add("vehicle", [] { return std::make_shared<MyVehicle>(); });
}

}  // namespace torvane
