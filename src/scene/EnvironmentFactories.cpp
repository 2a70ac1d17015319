/*
 * Registers one maker for fog and one for the sky box, each building a new shared object when
 * called.
 */
#include "scene/EnvironmentFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "scene/MyFog.hpp"
#include "scene/MySkyBox.hpp"

namespace torvane {

void EnvironmentFactories::addTo(FactoryTable& table)
{
    table.add("fog", [] { return std::make_shared<MyFog>(); });
    table.add("skybox", [] { return std::make_shared<MySkyBox>(); });
}

}  // namespace torvane
