#pragma once

#include <functional>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/scene3d/Geometry.hpp"

namespace torvane {

// The script's view of an object's geometry (`geometry` of a mesh or a container): the
// parameters of its kind under their script names (`radius` of a sphere, `tubeRadius` of a
// torus ...). Writes go through the owner, so a mesh puts its pivot offset and vertex edits
// back on the rebuilt geometry as it does for its own sizes.
class GeometryView : public js::ScriptObject {
public:
    using Source = std::function<scene3d::Geometry*()>;
    // Applies a change to the geometry; the change answers whether it changed anything.
    using Change = std::function<bool(scene3d::Geometry&)>;
    using Changer = std::function<void(const Change&)>;

    GeometryView(Source geometry, Changer changer) : geometry_(std::move(geometry)), changer_(std::move(changer)) {}

    // By the geometry's kind: each kind lists only the parameters it has.
    const js::ClassTable& classTable() const override;
    static const js::ClassTable& table();  // the kind without parameters

    scene3d::Geometry* geometry() const { return geometry_ ? geometry_() : nullptr; }
    void change(const Change& change);

private:
    Source geometry_;
    Changer changer_;
};

}  // namespace torvane
