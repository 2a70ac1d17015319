#pragma once

#include "engine/GameObject.hpp"

namespace torvane {

class TorvaneEngine;

// The gizmo and the editor grid of edit mode.
class EditTools {
public:
    virtual ~EditTools() = default;
    // The engine that owns this service; services are made before it, so it tells them.
    virtual void attach(TorvaneEngine& /*engine*/) {}
    virtual void updateGizmo() = 0;
    virtual void detachGizmo() = 0;
    // An object clicked in edit mode asks for the gizmo.
    virtual void attachGizmo(const GameObjectPtr& /*object*/) {}
    virtual bool gridVisible() const = 0;
    virtual void moveGrid(double x, double z) = 0;
    // Shows the grid, enables the gizmo and puts the camera in edit mode, or the reverse.
    virtual void setEditMode(bool on) = 0;
};

}  // namespace torvane
