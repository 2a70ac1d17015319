#pragma once

#include <memory>

#include "overlay/OverlayLayers.hpp"

namespace torvane {

struct EngineServices;

// The four layers, as the engine builds them once the GPU context exists.
struct OverlaySets {
    std::unique_ptr<OverlayLayers> back;
    std::unique_ptr<OverlayLayers> front;
    OverlayLayer* backLayer1 = nullptr;
    OverlayLayer* frontLayer1 = nullptr;
    OverlayLayer* frontLayer2 = nullptr;
    OverlayLayer* frontLayer3 = nullptr;
};

class OverlayBuilder {
public:
    // `backLayer1` in the back set; `frontLayer1`, `frontLayer2` and `frontLayer3` in the front
    // set in that order; the last keeps its objects over the engine's clean. Then the start-up
    // placeholder passes over every layer once, so each has drawn before the game starts.
    static OverlaySets InitOverlay(const app::Clock& clock, gfx::Device* device, display2d::ViewRect viewport = {},
                                   const TorvaneEngine* engine = nullptr);
    // Moves the sets into the engine's services.
    static void install(OverlaySets& sets, EngineServices& services);

    static void AddDummyOverlayComponents(OverlaySets& sets);
};

}  // namespace torvane
