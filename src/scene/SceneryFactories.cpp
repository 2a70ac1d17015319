/*
 * Registers a factory under "terrain" that makes a new shared MyTerrain per call.
 */
#include "scene/SceneryFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "scene/MyTerrain.hpp"

namespace torvane {

void SceneryFactories::addTo(FactoryTable& table)
{
    table.add("terrain", [] { return std::make_shared<MyTerrain>(); });
}

}  // namespace torvane
