#pragma once

#include <memory>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

namespace scene3d {
class ShadowMapMethod;
}

// The script's view of a material's shadow method: its strength (`alpha`) and depth bias
// (`epsilon`), and the near distance of a wrapper (0 for a plain method). It holds the method
// only weakly: once the owner lets the method go the view reads 0 and takes no values.
class ShadowMethodView : public js::ScriptObject {
public:
    explicit ShadowMethodView(std::weak_ptr<scene3d::ShadowMapMethod> method);

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    std::shared_ptr<scene3d::ShadowMapMethod> method() const { return method_.lock(); }
    double alpha() const;
    void setAlpha(double value);
    double epsilon() const;
    void setEpsilon(double value);
    double nearDistance() const;

private:
    std::weak_ptr<scene3d::ShadowMapMethod> method_;
};

}  // namespace torvane
