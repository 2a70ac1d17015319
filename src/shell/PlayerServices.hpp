#pragma once

#include <memory>

#include "engine/EngineServices.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "script/CodeRunner.hpp"

namespace torvane {

namespace app {
class EventLoop;
}
namespace gfx {
class Device;
}
class DeviceSurface;
class OverlayLayer;
class OverlayLayers;
class PointerEvents;
class SceneView;
class Stage;

// The services of a player engine, assembled one way for the player, the packer and whoever
// needs a real engine: the block runner, the scene camera, the primitive and overlay factories
// and the overlay layer sets. Without a device the overlay keeps its layers but draws nothing.
class PlayerServices {
public:
    struct Overlay {
        OverlayLayers* back = nullptr;  // owned by the engine's services
        OverlayLayers* front = nullptr;
        OverlayLayer* frontLayer2 = nullptr;
        OverlayLayer* frontLayer3 = nullptr;
        OverlayLayer* frontLayer1 = nullptr;
        OverlayLayer* backLayer1 = nullptr;
    };
    // With a device: the 3D view and the surface it shares with the overlay layers.
    struct Drawing {
        SceneView* view = nullptr;  // owned by the engine's services
        DeviceSurface* surface = nullptr;
    };

    // The pointer channels the camera's look and the gizmo listen on, for the shell to feed.
    struct Pointers {
        std::shared_ptr<PointerEvents> stage;
        std::shared_ptr<PointerEvents> view;
    };

    // `overlay`, when given, receives the layer sets the services hold.
    static EngineServices make(app::EventLoop& loop, Stage& stage, gfx::Device* device, display2d::ViewRect viewport,
                               CodeRunner::LoadingScreen* loading = nullptr, Overlay* overlay = nullptr,
                               Drawing* drawing = nullptr, Pointers* pointers = nullptr);
};

}  // namespace torvane
