#pragma once

#include <memory>

#include "engine/services/EditTools.hpp"
#include "scene/Gizmo.hpp"

namespace torvane {

// The engine's edit-mode tools: the transform gizmo over the scene camera. There is no editor
// grid here, so none is shown or moved.
class SceneEditTools final : public EditTools {
public:
    SceneEditTools(std::unique_ptr<Gizmo> gizmo, std::shared_ptr<MyCamera> camera)
        : gizmo_(std::move(gizmo)), camera_(std::move(camera))
    {}

    Gizmo& gizmo() { return *gizmo_; }

    void attach(TorvaneEngine& engine) override;
    void updateGizmo() override { gizmo_->Update(); }
    void detachGizmo() override { gizmo_->Attach(nullptr); }
    void attachGizmo(const GameObjectPtr& object) override { gizmo_->Attach(object); }
    bool gridVisible() const override { return false; }
    void moveGrid(double, double) override {}
    void setEditMode(bool on) override;

private:
    std::unique_ptr<Gizmo> gizmo_;
    std::shared_ptr<MyCamera> camera_;
};

}  // namespace torvane
