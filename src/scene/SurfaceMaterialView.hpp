#pragma once

#include <memory>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

namespace scene3d {
class Material;
}

// The script's view of the surface material a material record stands for (its `material`): the
// surface's own opacity and faces. It holds the surface only weakly: once the record lets it go
// the view reads NaN and takes no values.
class SurfaceMaterialView : public js::ScriptObject {
public:
    explicit SurfaceMaterialView(std::weak_ptr<scene3d::Material> material) : material_(std::move(material)) {}

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    std::shared_ptr<scene3d::Material> material() const { return material_.lock(); }

private:
    std::weak_ptr<scene3d::Material> material_;
};

}  // namespace torvane
