/*
 * Builds the script property table for a surface material that is held weakly. The accessors lock
 * the pointer on each use, so once the material is gone alpha reads NaN, both flags read false and
 * writes do nothing.
 */
#include "scene/SurfaceMaterialView.hpp"

#include <cmath>
#include <limits>

#include "platform/scene3d/Material.hpp"

namespace torvane {

const js::ClassTable& SurfaceMaterialView::table()
{
    using V = SurfaceMaterialView;
    // A constant expression, so the lambda below can read it without a capture.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static const js::ClassTable t =
        js::ClassBuilder<V>("SurfaceMaterial")
            .property(
                "alpha", [](V& v) { return v.material() ? double(v.material()->alpha()) : nan; },
                [](V& v, double a) {
                    // A value that is not finite leaves the earlier opacity in place.
                    if (v.material() && std::isfinite(a)) v.material()->setAlpha(static_cast<float>(a));
                })
            .property(
                "alphaBlending", [](V& v) { return v.material() && v.material()->alphaBlending(); },
                [](V& v, bool on) {
                    if (v.material()) v.material()->setAlphaBlending(on);
                })
            .property(
                "bothSides", [](V& v) { return v.material() && v.material()->bothSides(); },
                [](V& v, bool on) {
                    if (v.material()) v.material()->setBothSides(on);
                })
            .build();
    return t;
}

}  // namespace torvane
