/*
 * Passes each operation on a set of overlay layers to the layers in turn, through the one guarded
 * walk `each`. A layer that throws a standard exception costs only its own step: the error goes to
 * the debug log and the walk goes on. Lookups by name or id walk the list directly and stop at the
 * first match. Drawing also depends on the engine's edit mode and play status.
 */
#include "overlay/OverlayLayers.hpp"

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"

namespace torvane {

// `fn` must not add layers to this set: growing the vector would invalidate the loop running over
// it.
template <class Fn>
void OverlayLayers::each(const char* walk, Fn&& fn)
{
    for (auto& [name, layer] : layers_) {
        try {
            fn(*layer);
        } catch (const std::exception& error) {
            spdlog::debug("OverlayLayers.{} {}: {}", walk, name, error.what());
        }
    }
}

// The reference stays valid as the set grows, since the vector moves only the owning pointers.
// `layer` must not be null, because the walks dereference it. Names are not checked for
// duplicates: a second layer of the same name is still walked, but `layer()` finds the first.
OverlayLayer& OverlayLayers::AddLayer(const std::string& name, std::unique_ptr<OverlayLayer> layer)
{
    layers_.emplace_back(name, std::move(layer));
    return *layers_.back().second;
}

OverlayLayer* OverlayLayers::layer(const std::string& name) const
{
    for (const auto& [n, l] : layers_) {
        if (n == name) {
            return l.get();
        }
    }
    return nullptr;
}

void OverlayLayers::Clean()
{
    // The call is unforced, so each layer decides by its own handling mode whether to empty
    // itself; in `Stop` the set makes that choice.
    each("Clean", [](OverlayLayer& l) { l.Clean(); });
}

void OverlayLayers::Start()
{
    each("Start", [](OverlayLayer& l) { l.start(); });
}

void OverlayLayers::Stop(bool force)
{
    each("Stop", [force](OverlayLayer& l) {
        if (force || l.autoHandle()) {
            l.stop();
        }
    });
}

void OverlayLayers::Draw()
{
    const TorvaneEngine* engine = engine_ ? engine_ : TorvaneEngine::GetEngine();
    const bool edit = engine && engine->editMode();
    if (edit && !show) {
        return;
    }
    // With no engine at all the status counts as Stop and edit mode as off, so only layers without
    // automatic handling are drawn.
    const PlayStatus status = engine ? engine->playStatus() : PlayStatus::Stop;
    const bool playing = status == PlayStatus::Play || status == PlayStatus::Pause;
    each("Draw", [&](OverlayLayer& l) {
        if (edit || playing || !l.autoHandle()) {
            l.Draw();
        }
    });
}

void OverlayLayers::Resize(double width, double height)
{
    each("Resize", [&](OverlayLayer& l) { l.Resize(width, height); });
}

// Ids are looked up layer by layer, so if two layers hold the same id, the layer added first wins.
GameObjectPtr OverlayLayers::GetComponent(int id) const
{
    for (const auto& [name, layer] : layers_) {
        if (GameObjectPtr object = layer->GetComponent(id)) {
            return object;
        }
    }
    return nullptr;
}

void OverlayLayers::Dispose()
{
    each("Dispose", [](OverlayLayer& l) { l.CleanAndDispose(); });
}

void OverlayLayers::handleInput(const app::InputEvent& event)
{
    each("input", [&](OverlayLayer& l) { l.handleInput(event); });
}

void OverlayLayers::setDevice(gfx::Device* device)
{
    each("device", [&](OverlayLayer& l) { l.setDevice(device); });
}

void OverlayLayers::setViewport(const display2d::ViewRect& rect)
{
    each("viewport", [&](OverlayLayer& l) { l.setViewport(rect); });
}

}  // namespace torvane
