/*
 * Builds the shadow method for an object's material in two layers: a base made from the type and
 * light, and an optional near wrapper around it. applyType has to come first, because
 * applyDistance does nothing without a base. The material and scripts get the wrapper while there
 * is one.
 */
#include "scene/SurfaceShadows.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace torvane {

void SurfaceShadows::applyType(const std::string& type, const std::shared_ptr<scene3d::Light>& light,
                               scene3d::Material* material)
{
    std::optional<scene3d::ShadowFilter> filter;
    if (type == "Hard") {
        filter = scene3d::ShadowFilter::Hard;
    } else if (type == "Soft") {
        filter = scene3d::ShadowFilter::Soft;
    } else if (type == "Filtered") {
        filter = scene3d::ShadowFilter::Filtered;
    } else if (type == "Triple Filtered") {
        filter = scene3d::ShadowFilter::TripleFiltered;
    }
    // An unknown type or a missing light gives a null base, which also clears the material's
    // method below.
    base_ = filter && light ? std::make_shared<scene3d::ShadowMapMethod>(light, *filter) : nullptr;
    if (near_ && base_) {
        // The near limit carries over to the new method.
        applyDistance(js::Value(distance_), material);
        return;
    }
    near_.reset();
    if (material) {
        material->setShadowMethod(base_);
    }
}

void SurfaceShadows::applyDistance(const js::Value& distance, scene3d::Material* material)
{
    if (!base_) {
        return;
    }
    // Dropped before the new value is read: after a distance of 300, the text "abc" leaves the
    // base unwrapped while distance_ stays 300.
    near_.reset();
    // Blank text and text that does not read as a number give no wrapper.
    const double d = distanceOf(distance);
    if (std::isfinite(d)) {
        distance_ = d;
        if (d > 0) {
            near_ = std::make_shared<scene3d::NearShadowMapMethod>(base_, static_cast<float>(d));
        }
    }
    if (material) {
        material->setShadowMethod(GetShadowMapMethod());
    }
}

double SurfaceShadows::distanceOf(const js::Value& distance)
{
    if (distance.isNumber()) {
        return distance.toNumber();
    }
    if (distance.isString()) {
        const std::string text = distance.toString();
        // Blank text would convert to 0 in JavaScript and pass as a finite distance, so it is kept
        // from toNumber.
        if (text.find_first_not_of(" \t\n\r\f\v") != std::string::npos) {
            return distance.toNumber();
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::shared_ptr<scene3d::ShadowMapMethod> SurfaceShadows::GetShadowMapMethod() const
{
    if (near_) {
        return near_;
    }
    return base_;
}

void SurfaceShadows::release()
{
    near_.reset();
    base_.reset();
}

js::Value SurfaceShadows::scriptShadowMethod(js::Heap& heap)
{
    const auto method = GetShadowMapMethod();
    if (!method) {
        return js::Value::null();
    }
    // A view whose method has gone locks to null, so it is replaced too.
    if (!view_ || view_->method() != method) {
        view_ = std::make_unique<ShadowMethodView>(method);
    }
    return view_->wrapper(heap);
}

}  // namespace torvane
