/*
 * Passes the engine to the camera, edit tools, overlay layers, video, ads, multiplayer and dialog
 * services in that order, stepping over slots that are empty.
 */
#include "engine/EngineServices.hpp"

namespace torvane {

void EngineServices::attach(TorvaneEngine& engine)
{
    if (camera) camera->attach(engine);
    if (editTools) editTools->attach(engine);
    if (overlayBackLayers) overlayBackLayers->attach(engine);
    if (overlayFrontLayers) overlayFrontLayers->attach(engine);
    if (videoplayer) videoplayer->attach(engine);
    if (ads) ads->attach(engine);
    if (multiplayer) multiplayer->attach(engine);
    if (dialogs) dialogs->attach(engine);
}

}  // namespace torvane
