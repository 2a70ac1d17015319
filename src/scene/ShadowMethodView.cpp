/*
 * Exposes a shadow map method to scripts through a property table. Each access locks the weak
 * pointer afresh, so the view does not keep the method alive between calls, and setters narrow the
 * script's double to float.
 */
#include "scene/ShadowMethodView.hpp"

#include <cmath>

#include "platform/scene3d/ShadowMapMethod.hpp"

namespace torvane {

ShadowMethodView::ShadowMethodView(std::weak_ptr<scene3d::ShadowMapMethod> method) : method_(std::move(method)) {}

double ShadowMethodView::alpha() const
{
    const auto m = method_.lock();
    return m ? double(m->alpha()) : 0.0;
}

void ShadowMethodView::setAlpha(double value)
{
    // NaN and infinities are dropped, which leaves the method's earlier value in place.
    if (const auto m = method_.lock(); m && std::isfinite(value)) m->setAlpha(static_cast<float>(value));
}

double ShadowMethodView::epsilon() const
{
    const auto m = method_.lock();
    return m ? double(m->epsilon()) : 0.0;
}

void ShadowMethodView::setEpsilon(double value)
{
    if (const auto m = method_.lock(); m && std::isfinite(value)) m->setEpsilon(static_cast<float>(value));
}

double ShadowMethodView::nearDistance() const
{
    const auto m = method_.lock();
    return m ? double(m->nearDistance()) : 0.0;
}

const js::ClassTable& ShadowMethodView::table()
{
    using C = ShadowMethodView;
    // Built on the first call and shared by all views; nearDistance gets no setter.
    static const js::ClassTable t = js::ClassBuilder<C>("ShadowMapMethod")
                                        .property("alpha", &C::alpha, &C::setAlpha)
                                        .property("epsilon", &C::epsilon, &C::setEpsilon)
                                        .readOnly("nearDistance", &C::nearDistance)
                                        .build();
    return t;
}

}  // namespace torvane
