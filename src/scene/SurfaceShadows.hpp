#pragma once

#include <memory>
#include <string>

#include "platform/js/Heap.hpp"
#include "platform/js/Value.hpp"
#include "platform/scene3d/Light.hpp"
#include "platform/scene3d/Material.hpp"
#include "platform/scene3d/NearShadowMapMethod.hpp"
#include "platform/scene3d/ShadowMapMethod.hpp"
#include "scene/ShadowMethodView.hpp"

namespace torvane {

// The shadow method an object puts on its own material (terrain, billboards): a base method
// from the shadow type and the first picked light, optionally wrapped to a near distance.
// Unlike a material record's, a positive distance wraps the method whatever the light's kind.
class SurfaceShadows {
public:
    // `type` as the engine's shadow rule gave it: "Hard", "Soft", "Filtered", "Triple Filtered";
    // any other type makes none. The material's shadow method follows.
    void applyType(const std::string& type, const std::shared_ptr<scene3d::Light>& light, scene3d::Material* material);
    // Nothing without a base method. A numeric text (or number) is kept; above 0 it wraps the
    // base method, anything else leaves it unwrapped.
    void applyDistance(const js::Value& distance, scene3d::Material* material);
    // A shadow distance as scripts give it: a number, or numeric text; anything else is NaN.
    static double distanceOf(const js::Value& distance);

    // The near wrapper when there is one, else the base method, else null.
    std::shared_ptr<scene3d::ShadowMapMethod> GetShadowMapMethod() const;
    // What a script's `GetShadowMapMethod()` gives: null without a method, else its view, the
    // same object for as long as the method stays.
    js::Value scriptShadowMethod(js::Heap& heap);
    const std::shared_ptr<scene3d::ShadowMapMethod>& base() const { return base_; }
    const std::shared_ptr<scene3d::NearShadowMapMethod>& near() const { return near_; }
    double distance() const { return distance_; }
    void release();

private:
    std::shared_ptr<scene3d::ShadowMapMethod> base_;
    std::shared_ptr<scene3d::NearShadowMapMethod> near_;
    double distance_ = 0.0;
    std::unique_ptr<ShadowMethodView> view_;
};

}  // namespace torvane
