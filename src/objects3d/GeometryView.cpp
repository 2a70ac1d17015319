/*
 * Builds one script class table per geometry kind and picks among them by the geometry's run-time
 * type. Reads ask the source for the geometry and answer NaN when there is none or it lacks the
 * value. Writes drop NaN and infinities, then travel as a small function through change(), which
 * hands them to the owner's changer if there is one. The tables are shared by all views, so their
 * accessors are given the view and hold no geometry of their own.
 */
#include "objects3d/GeometryView.hpp"

#include <cmath>
#include <limits>

#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/ConeGeometry.hpp"
#include "platform/scene3d/CylinderGeometry.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"
#include "platform/scene3d/SphereGeometry.hpp"
#include "platform/scene3d/TerrainGeometry.hpp"
#include "platform/scene3d/TorusGeometry.hpp"

namespace torvane {

namespace {

using scene3d::Dimension;
using B = js::ClassBuilder<GeometryView>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A parameter the geometry reports as one of its dimensions.
B& dimension(B& b, const char* name, Dimension d)
{
    return b.property(
        name,
        [d](GeometryView& g) {
            // Asked for afresh on every read, so a view that a script keeps follows the source
            // when it returns another geometry.
            const scene3d::Geometry* geometry = g.geometry();
            const auto value = geometry ? geometry->dimension(d) : std::nullopt;
            return value ? static_cast<double>(*value) : kNaN;
        },
        [d](GeometryView& g, double v) {
            // A value that is not finite is ignored without an error, and the owner's changer is
            // not called.
            if (std::isfinite(v)) {
                g.change(
                    [d, v](scene3d::Geometry& geometry) { return geometry.setDimension(d, static_cast<float>(v)); });
            }
        });
}

B& segments(B& b)
{
    dimension(b, "segmentsW", Dimension::SegmentsW);
    return dimension(b, "segmentsH", Dimension::SegmentsH);
}

// The torus counts its segments round the ring and round the tube.
template <int (scene3d::TorusGeometry::*Get)() const, void (scene3d::TorusGeometry::*Set)(float)>
B& torusSegments(B& b, const char* name)
{
    // The getter and setter are template arguments, so one body serves both counts and the lambdas
    // need to capture only the value written.
    return b.property(
        name,
        [](GeometryView& g) {
            const auto* torus = dynamic_cast<const scene3d::TorusGeometry*>(g.geometry());
            return torus ? static_cast<double>((torus->*Get)()) : kNaN;
        },
        [](GeometryView& g, double v) {
            if (std::isfinite(v)) {
                g.change([v](scene3d::Geometry& geometry) {
                    auto* torus = dynamic_cast<scene3d::TorusGeometry*>(&geometry);
                    if (torus) {
                        (torus->*Set)(static_cast<float>(v));
                    }
                    // The setter returns nothing, so any torus counts as changed, even when the
                    // count was already the one asked for.
                    return torus != nullptr;
                });
            }
        });
}

js::ClassTable box()
{
    // The base table is passed by address; it is a function-local static, so it outlives the table
    // built on it.
    B b("BoxGeometry", &GeometryView::table());
    dimension(b, "width", Dimension::Width);
    dimension(b, "height", Dimension::Height);
    dimension(b, "depth", Dimension::Depth);
    return segments(b).build();
}

js::ClassTable sphere()
{
    B b("SphereGeometry", &GeometryView::table());
    dimension(b, "radius", Dimension::Radius);
    return segments(b).build();
}

js::ClassTable cylinder(const char* name, bool cone)
{
    B b(name, &GeometryView::table());
    // A cone lists radius beside the same top and bottom radius entries that a cylinder has.
    if (cone) {
        dimension(b, "radius", Dimension::Radius);
    }
    dimension(b, "topRadius", Dimension::TopRadius);
    dimension(b, "bottomRadius", Dimension::BottomRadius);
    dimension(b, "height", Dimension::Height);
    b.readOnly("maxRadius", [](GeometryView& g) {
        const auto* c = dynamic_cast<const scene3d::CylinderGeometry*>(g.geometry());
        return c ? static_cast<double>(c->maxRadius()) : kNaN;
    });
    return segments(b).build();
}

js::ClassTable torus()
{
    B b("TorusGeometry", &GeometryView::table());
    dimension(b, "radius", Dimension::Radius);
    dimension(b, "tubeRadius", Dimension::TubeRadius);
    torusSegments<&scene3d::TorusGeometry::segmentsR, &scene3d::TorusGeometry::setSegmentsR>(b, "segmentsR");
    torusSegments<&scene3d::TorusGeometry::segmentsT, &scene3d::TorusGeometry::setSegmentsT>(b, "segmentsT");
    return b.build();
}

js::ClassTable flat(const char* name, bool depth)
{
    B b(name, &GeometryView::table());
    dimension(b, "width", Dimension::Width);
    dimension(b, "height", Dimension::Height);
    if (depth) {
        dimension(b, "depth", Dimension::Depth);
    }
    return segments(b).build();
}

}  // namespace

const js::ClassTable& GeometryView::table()
{
    static const js::ClassTable t = js::ClassBuilder<GeometryView>("Geometry").build();
    return t;
}

const js::ClassTable& GeometryView::classTable() const
{
    // All the tables are built on the first call, whatever the kind, and stay at the same address
    // afterwards, so the returned reference remains valid.
    static const js::ClassTable boxTable = box();
    static const js::ClassTable sphereTable = sphere();
    static const js::ClassTable cylinderTable = cylinder("CylinderGeometry", false);
    static const js::ClassTable coneTable = cylinder("ConeGeometry", true);
    static const js::ClassTable torusTable = torus();
    static const js::ClassTable planeTable = flat("PlaneGeometry", false);
    static const js::ClassTable terrainTable = flat("TerrainGeometry", true);
    const scene3d::Geometry* g = geometry();
    // The cone is asked for before the cylinder: a type derived from CylinderGeometry passes that
    // cast too and would lose its radius entry. A null geometry fails every cast and ends at the
    // table without parameters.
    if (dynamic_cast<const scene3d::ConeGeometry*>(g)) return coneTable;
    if (dynamic_cast<const scene3d::CylinderGeometry*>(g)) return cylinderTable;
    if (dynamic_cast<const scene3d::SphereGeometry*>(g)) return sphereTable;
    if (dynamic_cast<const scene3d::TorusGeometry*>(g)) return torusTable;
    if (dynamic_cast<const scene3d::BoxGeometry*>(g)) return boxTable;
    if (dynamic_cast<const scene3d::PlaneGeometry*>(g)) return planeTable;
    if (dynamic_cast<const scene3d::TerrainGeometry*>(g)) return terrainTable;
    return table();
}

void GeometryView::change(const Change& change)
{
    if (changer_) {
        changer_(change);
    } else if (scene3d::Geometry* g = geometry()) {
        // This calls the function passed in, which hides the method of the same name, so there is
        // no recursion. Its answer is dropped, as no owner is there to act on it.
        change(*g);
    }
}

}  // namespace torvane
