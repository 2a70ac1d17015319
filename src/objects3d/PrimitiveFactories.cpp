/*
 * Registers a maker for each primitive under its command name, so the engine can create objects
 * from text without knowing their classes.
 */
#include "objects3d/PrimitiveFactories.hpp"

#include "engine/FactoryTable.hpp"
#include "objects3d/MyCone.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyCylinder.hpp"
#include "objects3d/MyGroup.hpp"
#include "objects3d/MyPlane.hpp"
#include "objects3d/MySphere.hpp"
#include "objects3d/MyTorus.hpp"

namespace torvane {
namespace {

// The lambda captures nothing and makes a new object per call, held by a shared pointer as the
// network registration needs.
template <class T>
FactoryTable::Maker maker()
{
    return [] { return std::make_shared<T>(); };
}

}  // namespace

void PrimitiveFactories::addTo(FactoryTable& table)
{
    table.add("cube", maker<MyCube>());
    table.add("sphere", maker<MySphere>());
    table.add("cylinder", maker<MyCylinder>());
    table.add("cone", maker<MyCone>());
    table.add("torus", maker<MyTorus>());
    table.add("plane", maker<MyPlane>());
    table.add("group", maker<MyGroup>());
}

}  // namespace torvane
