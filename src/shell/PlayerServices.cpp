/*
 * Builds the set of services a player engine runs on: block runner, camera and gizmo, 3D view,
 * object factories, physics, multiplayer, dialogs, sound, video, ads and overlay. The camera and
 * the pointer channels come early because later parts share them. Finished parts move into the
 * returned services, so raw pointers for the caller's optional out-structures are read while the
 * parts are still in reach. A null device leaves out the view and its surface, while the rest is
 * still built.
 */
#include "shell/PlayerServices.hpp"

#include <cstdlib>
#include <memory>

#include "engine/FactoryTable.hpp"
#include "engine/TorvaneEngine.hpp"
#include "objects3d/ContainerFactories.hpp"
#include "objects3d/MyModelFactories.hpp"
#include "objects3d/PrimitiveFactories.hpp"
#include "objects3d/SceneryFactories.hpp"
#include "online/Ads.hpp"
#include "online/EngineDialogs.hpp"
#include "online/EngineMultiplayerHost.hpp"
#include "online/MyMultiPlayer.hpp"
#include "online/MySound.hpp"
#include "online/MyVideoPlayer.hpp"
#include "online/NoAdService.hpp"
#include "online/PanelFactories.hpp"
#include "objects3d/ScenePhysics.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/OverlayFactory.hpp"
#include "overlay/WidgetFactories.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/Limits.hpp"
#include "scene/EnvironmentFactories.hpp"
#include "scene/Gizmo.hpp"
#include "scene/LightFactories.hpp"
#include "scene/MyCamera.hpp"
#include "scene/MyCameraController.hpp"
#include "scene/MyMaterialFactories.hpp"
#include "scene/PointerEvents.hpp"
#include "scene/SceneEditTools.hpp"
#include "scene/SceneView.hpp"
#include "shell/DeviceSurface.hpp"

namespace torvane {

EngineServices PlayerServices::make(app::EventLoop& loop, Stage& stage, gfx::Device* device,
                                    display2d::ViewRect viewport, CodeRunner::LoadingScreen* loading, Overlay* overlay,
                                    Drawing* drawing, Pointers* pointers)
{
    EngineServices services;
    services.codeRunner = std::make_unique<CodeRunner>(loop, loading);
    auto camera = std::make_shared<MyCamera>();
    // Pointer input of the stage and of the 3D view, as the camera's look and the gizmo hear it.
    auto stagePointer = std::make_shared<PointerEvents>();
    auto viewPointer = std::make_shared<PointerEvents>();
    if (pointers) {
        *pointers = Pointers{stagePointer, viewPointer};
    }
    // The controller gets the camera as a plain reference: the camera owns it, and a shared
    // pointer back would keep both alive for good.
    camera->setCameraController(std::make_unique<MyCameraController>(*camera, stage, viewPointer, stagePointer));
    auto gizmo = std::make_unique<Gizmo>(stage, stagePointer, camera);
    services.camera = std::make_unique<MyCamera::Rig>(camera);
    services.cameraObject = camera;
    if (device) {
        auto surface = std::make_unique<DeviceSurface>(*device, TorvaneEngine::cleanClearColor);
        auto view = std::make_unique<SceneView>(*device, camera);
        // The gizmo gets the view's scene here, while both are still held locally; it moves into
        // the edit tools below. Without a device this step is skipped.
        gizmo->setScene(view->view().scene());
        // The raw pointers stay valid after the moves below, since moving a unique_ptr hands over
        // ownership and leaves the object where it is.
        if (drawing) {
            *drawing = Drawing{view.get(), surface.get()};
        }
        services.renderSurface = std::move(surface);
        services.view = std::move(view);
    }
    services.editTools = std::make_unique<SceneEditTools>(std::move(gizmo), camera);
    auto factories = std::make_unique<FactoryTable>();
    PrimitiveFactories::addTo(*factories);
    MyModelFactories::addTo(*factories);
    ContainerFactories::addTo(*factories);
    OverlayFactory::addTo(*factories, stage);
    WidgetFactories::addTo(*factories);
    PanelFactories::addTo(*factories);
    MyMaterialFactories::addTo(*factories);
    LightFactories::addTo(*factories);
    SceneryFactories::addTo(*factories);
    EnvironmentFactories::addTo(*factories);
    services.factory = std::move(factories);
    services.physics = std::make_unique<ScenePhysics>();
    // The multiplayer server a game reaches when it names none is a deployment setting.
    const char* server = std::getenv("TORVANE_MULTIPLAYER_HOST");
    auto multiplayerHost = std::make_unique<EngineMultiplayerHost>();
    // Hooked while the host is still in reach, before it moves into the multiplayer object.
    EngineDialogs::hook(*multiplayerHost);
    // An unset variable comes back from getenv as null, which cannot be made into a string, so an
    // empty text takes its place.
    auto multiplayer = std::make_unique<MyMultiPlayer>(loop, std::move(multiplayerHost), server ? server : "");
    const app::Limits limits = app::Limits::fromEnvironment();
    multiplayer->setJoinTimeout(static_cast<double>(limits.joinTimeoutMs));
    multiplayer->setSendQueueLimit(static_cast<std::size_t>(limits.rtmpSendQueueBytes));
    services.multiplayer = std::move(multiplayer);
    services.dialogs = std::make_unique<EngineDialogs>();
    services.makeSound = [](TorvaneEngine& engine) { return std::make_unique<MySound>(engine); };
    // The video-link service is a deployment setting; without one, page links do not play.
    const char* linkHost = std::getenv("TORVANE_VIDEO_LINK_HOST");
    services.videoplayer =
        std::make_unique<MyVideoPlayer>(stage, MyVideoPlayer::Settings{linkHost ? linkHost : "", {}});
    services.ads = std::make_unique<Ads>(std::make_unique<NoAdService>(stage), "Mobile");
    OverlaySets sets = OverlayBuilder::InitOverlay(loop.clock(), device, viewport);
    // Filled before install, which passes the sets on to the services.
    if (overlay) {
        *overlay = Overlay{sets.back.get(),  sets.front.get(), sets.frontLayer2,
                           sets.frontLayer3, sets.frontLayer1, sets.backLayer1};
    }
    OverlayBuilder::install(sets, services);
    return services;
}

}  // namespace torvane
