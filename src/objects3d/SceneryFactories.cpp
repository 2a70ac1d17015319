/*
 * Registers a factory under each scenery name; a factory makes a new default-constructed object
 * each time it runs, so the names carry no settings for what they make.
 */
#include "objects3d/SceneryFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "objects3d/MyLabel3D.hpp"
#include "objects3d/MySprite3D.hpp"
#include "objects3d/MyWater.hpp"
#include "scene/MyTerrain.hpp"

namespace torvane {

void SceneryFactories::addTo(FactoryTable& table)
{
    table.add("terrain", [] { return std::make_shared<MyTerrain>(); });
    table.add("water", [] { return std::make_shared<MyWater>(); });
    table.add("sprite3d", [] { return std::make_shared<MySprite3D>(); });
    table.add("label3d", [] { return std::make_shared<MyLabel3D>(); });
}

}  // namespace torvane
