/*
 * Registers the maker behind `material`, which returns a new record on each call.
 */
#include "scene/MyMaterialFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "scene/MyMaterial.hpp"

namespace torvane {

void MyMaterialFactories::addTo(FactoryTable& table)
{
    table.add("material", [] { return std::make_shared<MyMaterial>(); });
}

}  // namespace torvane
