/*
 * A complete engine is put together without a GPU: the overlay layers are built on the fake
 * stage's clock, installed into the engine's services along with a stub 3D view, and given the
 * engine once it exists. Tests then feed pointer events to the layers and step time with frame,
 * which drives the engine and the layers alike.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/EventObject.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "overlay/OverlayBuilder.hpp"

namespace torvane::testing {

// A 3D view of a given pixel size that draws nothing.
struct SizedView : ViewRenderer {
    SizedView(int w, int h) : w_(w), h_(h) {}
    bool hasSurface() const override { return true; }
    void render() override {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    bool copyBackBuffer(std::vector<std::uint8_t>&) override { return false; }
    // Consistent with addToScene, which keeps nothing.
    bool sceneHolds(const GameObject&) const override { return false; }
    void addToScene(const GameObjectPtr&) override {}
    void removeFromScene(const GameObject&) override {}
    void clearScene() override {}
    int w_, h_;
};

// Counts its calls.
struct CountingEvent : EventObject {
    void event(const js::Value*) override { ++calls; }
    int calls = 0;
};

// An engine on a manual-clock stage with the four real overlay layers and no GPU.
struct OverlayHarness {
    explicit OverlayHarness(int viewWidth = 1280, int viewHeight = 720)
    {
        // sets is local while the raw pointers stay in use, so they rely on install passing the
        // layer sets on to the services that the engine takes over.
        OverlaySets sets = OverlayBuilder::InitOverlay(stage.clock(), nullptr);
        backLayer1 = sets.backLayer1;
        frontLayer1 = sets.frontLayer1;
        frontLayer2 = sets.frontLayer2;
        frontLayer3 = sets.frontLayer3;
        back = sets.back.get();
        front = sets.front.get();
        EngineServices s;
        s.view = std::make_unique<SizedView>(viewWidth, viewHeight);
        OverlayBuilder::install(sets, s);
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
        engine->OnContextCreated();
        back->setEngine(engine.get());
        front->setEngine(engine.get());
    }

    // Input in surface pixels to every layer, as the shell hands it on.
    void input(const app::InputEvent& e)
    {
        // Both sets get every event, back first; neither can keep it from the other.
        back->handleInput(e);
        front->handleInput(e);
    }
    void down(float x, float y) { input(app::PointerButtonEvent{app::PointerButton::Primary, true, x, y}); }
    void move(float x, float y) { input(app::PointerMotionEvent{x, y, 0, 0}); }
    void up(float x, float y) { input(app::PointerButtonEvent{app::PointerButton::Primary, false, x, y}); }
    // One engine frame of `ms`.
    void frame(double ms = 16) { stage.frame(ms); }

    // Declared before the engine, which runs on it, so it is destroyed after the engine.
    FakeStage stage;
    std::unique_ptr<TorvaneEngine> engine;
    // These pointers are borrowed and must not be used once the engine is gone.
    OverlayLayers* back = nullptr;
    OverlayLayers* front = nullptr;
    OverlayLayer* backLayer1 = nullptr;
    OverlayLayer* frontLayer1 = nullptr;
    OverlayLayer* frontLayer2 = nullptr;
    OverlayLayer* frontLayer3 = nullptr;
};

}  // namespace torvane::testing
