/*
 * Exposes two read-only counts of a sub-geometry to scripts, converting them to double and
 * answering 0 once the sub-geometry is gone.
 */
#include "objects3d/SubGeometryView.hpp"

#include "platform/scene3d/SubGeometry.hpp"

namespace torvane {

SubGeometryView::SubGeometryView(std::weak_ptr<scene3d::SubGeometry> subGeometry) : subGeometry_(std::move(subGeometry))
{}

double SubGeometryView::numVertices() const
{
    // The locked pointer keeps the sub-geometry alive until the count has been read.
    const auto sub = subGeometry_.lock();
    return sub ? double(sub->vertexCount()) : 0.0;
}

double SubGeometryView::numTriangles() const
{
    const auto sub = subGeometry_.lock();
    return sub ? double(sub->triangleCount()) : 0.0;
}

const js::ClassTable& SubGeometryView::table()
{
    using C = SubGeometryView;
    // Built on the first call and shared by every view afterwards.
    static const js::ClassTable t = js::ClassBuilder<C>("SubGeometry")
                                        .readOnly("numVertices", &C::numVertices)
                                        .readOnly("numTriangles", &C::numTriangles)
                                        .build();
    return t;
}

}  // namespace torvane
