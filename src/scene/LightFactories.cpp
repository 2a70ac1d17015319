/*
 * Registers a maker under each scene light's type name; every call of a maker returns a new,
 * shared light.
 */
#include "scene/LightFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "scene/MyDirectionalLight.hpp"
#include "scene/MyPointLight.hpp"

namespace torvane {

void LightFactories::addTo(FactoryTable& table)
{
    table.add("pointlight", [] { return std::make_shared<MyPointLight>(); });
    table.add("directionallight", [] { return std::make_shared<MyDirectionalLight>(); });
}

}  // namespace torvane
