#include "scene/SceneEditTools.hpp"

#include "scene/MyCamera.hpp"

namespace torvane {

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
