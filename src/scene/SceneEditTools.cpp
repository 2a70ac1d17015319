#include "scene/SceneEditTools.hpp"

#include "scene/MyCamera.hpp"

namespace torvane {

// The gizmo reaches the engine through the camera it works with.
void SceneEditTools::attach(TorvaneEngine& engine) { camera_->attach(engine); }

void SceneEditTools::setEditMode(bool on)
{
    if (on) {
        gizmo_->Enable();
    } else {
        gizmo_->Disable();
    }
    if (camera_) {
        camera_->EnableEditMode(on);
    }
}

}  // namespace torvane
