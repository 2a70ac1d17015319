#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/OverlayLayerSet.hpp"
#include "overlay/OverlayLayer.hpp"

namespace torvane {

class TorvaneEngine;

// An ordered set of overlay layers (the back set before the 3D render, the front set after
// it). Every walk follows the order the layers were added in, and guards each layer on its
// own: one that throws does not keep the others from being stopped, cleaned or drawn.
class OverlayLayers final : public OverlayLayerSet {
public:
    // Without an engine the set asks for the current one when it draws.
    explicit OverlayLayers(const TorvaneEngine* engine = nullptr) : engine_(engine) {}

    void setEngine(const TorvaneEngine* engine) { engine_ = engine; }
    void attach(TorvaneEngine& engine) override { engine_ = &engine; }
    OverlayLayer& AddLayer(const std::string& name, std::unique_ptr<OverlayLayer> layer);
    OverlayLayer* layer(const std::string& name) const;
    const std::vector<std::pair<std::string, std::unique_ptr<OverlayLayer>>>& layers() const { return layers_; }

    void Clean();
    void Start();
    void Stop(bool force = false);
    void Draw();
    void Resize(double width, double height);
    GameObjectPtr GetComponent(int id) const;
    void Dispose();

    // Every started layer takes every touch: the layers do not shield each other.
    void handleInput(const app::InputEvent& event);
    void setViewport(const display2d::ViewRect& rect);
    void setDevice(gfx::Device* device);

    // In edit mode a set that is not shown draws nothing.
    bool show = true;

    // The engine's view.
    void draw() override { Draw(); }
    void start() override { Start(); }
    void stop() override { Stop(); }
    void clean() override { Clean(); }
    GameObjectPtr objectById(int id) const override { return GetComponent(id); }

private:
    template <class Fn>
    void each(const char* walk, Fn&& fn);

    const TorvaneEngine* engine_;
    std::vector<std::pair<std::string, std::unique_ptr<OverlayLayer>>> layers_;
};

}  // namespace torvane
