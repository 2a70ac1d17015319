/*
 * Aims the entity from its own position, once entity and target exist.
 */
#include "scene/LookAtController.hpp"

namespace torvane {

void LookAtController::update()
{
    if (entity() && lookAtObject()) {
        placeLookingAtTarget(entity()->position());
    }
}

}  // namespace torvane
