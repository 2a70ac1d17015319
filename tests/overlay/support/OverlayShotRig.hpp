#pragma once

#include <memory>
#include <string>

#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "overlay/support/ShotSurface.hpp"
#include "platform/app/Stage.hpp"
#include "platform/gfx/Device.hpp"

namespace torvane::testing {

// An engine drawing its overlay into a 320 x 180 offscreen surface: one pixel is four design
// units of the 1280 x 720 overlay. Time is the fake stage's manual clock.
struct OverlayShotRig {
    OverlayShotRig()
    {
        app::StageOptions options;
        options.width = 320;
        options.height = 180;
        options.resizable = false;
        app = app::Stage::create(options);
        device = std::make_unique<gfx::Device>(*app);
        OverlaySets sets = OverlayBuilder::InitOverlay(stage.clock(), device.get(), {0, 0, 320, 180});
        frontLayer1 = sets.frontLayer1;
        frontLayer3 = sets.frontLayer3;
        EngineServices s;
        auto surfacePtr = std::make_unique<ShotSurface>(*device);
        surface = surfacePtr.get();
        s.renderSurface = std::move(surfacePtr);
        s.view = std::make_unique<SizedView>(320, 180);
        OverlayBuilder::install(sets, s);
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
        engine->OnContextCreated();
    }
    // GPU objects go while the context lives.
    ~OverlayShotRig()
    {
        engine.reset();
        device.reset();
        app.reset();
    }
    OverlayShotRig(const OverlayShotRig&) = delete;
    OverlayShotRig& operator=(const OverlayShotRig&) = delete;

    // One engine frame; the surface as it was presented.
    const raster::Picture& draw()
    {
        stage.frame(16);
        return surface->shot;
    }

    FakeStage stage;
    std::unique_ptr<app::Stage> app;
    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<TorvaneEngine> engine;
    ShotSurface* surface = nullptr;
    OverlayLayer* frontLayer1 = nullptr;
    OverlayLayer* frontLayer3 = nullptr;
};

}  // namespace torvane::testing
