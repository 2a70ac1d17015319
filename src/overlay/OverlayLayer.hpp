#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/OverlayRegistry.hpp"
#include "platform/app/Clock.hpp"
#include "platform/app/InputEvents.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

class MySprite;
class OverlayLayerSprite;

enum class AutoHandle { No, Yes };

// One overlay layer: its own 2D stage over the 3D view's rectangle of the shared surface, with
// its own clock and touch input, and a registry of the 2D objects added to it by id and by
// lower-cased name. Layers with automatic handling are emptied by an unforced clean and
// stopped by an unforced stop; the other keeps its objects (the dialogs) through both.
class OverlayLayer final : public OverlayRegistry, public js::ScriptObject {
public:
    // Scripts only hand a layer on (`engine.frontLayer1`), so it shows no members.
    const js::ClassTable& classTable() const override;

    static constexpr double kWidth = 1280;
    static constexpr double kHeight = 720;

    // Without a device the layer keeps its tree, clock and touches but renders nothing.
    OverlayLayer(AutoHandle autoHandle, const app::Clock& clock, gfx::Device* device = nullptr,
                 display2d::ViewRect viewport = {});
    ~OverlayLayer() override;

    bool autoHandle() const { return autoHandle_; }
    bool hasComponents() const { return hasComponents_; }
    bool started() const { return stage_.touchEnabled(); }
    display2d::Stage2D& stage() { return stage_; }
    OverlayLayerSprite& root();

    void AddComponnet(int id, const GameObjectPtr& object, const std::string& name = {}, GameObject* parent = nullptr);
    void RemoveComponnet(int id, const std::string& name = {});
    GameObjectPtr GetComponent(int id) const;
    GameObjectPtr GetComponentByName(const std::string& name) const;
    void Clean(bool force = false);
    void Resize(double width, double height);
    void Draw();
    void start();
    void stop();
    void CleanAndDispose();

    // Input in surface pixels; a stopped layer drops it.
    void handleInput(const app::InputEvent& event) { stage_.handleInput(event); }
    // The surface to draw into, once its context exists.
    void setDevice(gfx::Device* device) { device_ = device; }
    // Follows the 3D view's rectangle (top-left pixels of the surface).
    void setViewport(const display2d::ViewRect& rect) { stage_.setViewport(rect); }

    // The engine's view of the registry.
    void add(int id, const GameObjectPtr& object, const std::string& name, GameObject* parent) override
    {
        AddComponnet(id, object, name, parent);
    }
    void remove(int id, const std::string& name, const GameObject& object) override;
    GameObjectPtr get(int id) const override { return GetComponent(id); }
    GameObjectPtr getByName(const std::string& name) const override { return GetComponentByName(name); }

private:
    // Takes `object` off whatever it hangs from on this layer's tree.
    static void detach(const GameObject& object);

    bool autoHandle_;
    const app::Clock& clock_;
    gfx::Device* device_;
    display2d::Stage2D stage_;
    std::shared_ptr<OverlayLayerSprite> root_;
    std::map<int, GameObjectPtr> components_;
    std::map<std::string, GameObjectPtr> componentsByName_;
    bool hasComponents_ = false;
    std::optional<double> lastDrawMs_;
    bool disposed_ = false;
};

}  // namespace torvane
