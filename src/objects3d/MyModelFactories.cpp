/*
 * Registers the names "model" and "charictar" with the factory table; both create the same plain
 * MyModel.
 */
#include "objects3d/MyModelFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "objects3d/MyModel.hpp"

namespace torvane {

void MyModelFactories::addTo(FactoryTable& table)
{
    table.add("model", [] { return std::make_shared<MyModel>(); });
    table.add("charictar", [] { return std::make_shared<MyModel>(); });
}

}  // namespace torvane
