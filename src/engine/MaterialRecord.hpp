#pragma once

#include <memory>

#include "platform/scene3d/Material.hpp"

namespace torvane {

// What a named material record hands the objects whose `texture` names it: the surface material
// they draw with. Records found through `GetMaterialByName` offer it.
class MaterialRecord {
public:
    virtual ~MaterialRecord() = default;
    virtual std::shared_ptr<scene3d::Material> surfaceMaterial() const = 0;
};

}  // namespace torvane
