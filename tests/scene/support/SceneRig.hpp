#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "objects3d/Fakes.hpp"
#include "objects3d/MyCube.hpp"
#include "platform/app/Stage.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "scene/MyCamera.hpp"
#include "scene/SceneView.hpp"

namespace torvane::testing {

// A playing engine on a manual-clock stage whose 3D view draws into an offscreen GL stage of the
// given size. The scene camera stands where a run leaves it, at (0, 100, -400) looking along +Z,
// so a 100-unit cube at (0, 100, 0) is about 45 pixels across on a 180-pixel-high view.
struct SceneRig {
    using Extra = std::function<void(SceneRig&, EngineServices&)>;

    SceneRig(int width, int height, const Extra& extra = {})
    {
        app::StageOptions options;
        options.width = width;
        options.height = height;
        options.resizable = false;
        window = app::Stage::create(options);
        device = std::make_unique<gfx::Device>(*window);
        camera = std::make_shared<MyCamera>();
        EngineServices s;
        auto sceneView = std::make_unique<SceneView>(*device, camera);
        view = sceneView.get();
        s.view = std::move(sceneView);
        s.camera = std::make_unique<MyCamera::Rig>(camera);
        s.cameraObject = camera;
        if (extra) {
            extra(*this, s);
        }
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [this](const std::string& message, bool) { errors.push_back(message); },
            std::move(s));
        engine->OnContextCreated();
        engine->Play();
    }

    // A cube in a plain unlit colour, added to the scene through the engine.
    std::shared_ptr<MyCube> cube(std::uint32_t colour, double x, double y, double z, double scale = 1)
    {
        const std::string material = "colour" + std::to_string(colour);
        addMaterial(*engine, material, std::make_shared<scene3d::ColorMaterial>(colour));
        auto c = std::make_shared<MyCube>();
        c->setX(x);
        c->setY(y);
        c->setZ(z);
        for (const char* axis : {"scaleX", "scaleY", "scaleZ"}) {
            c->setProperty(axis, scale);
        }
        c->setProperty("texture", material);
        engine->AddToScene(c);
        return c;
    }

    // One engine frame; without a render surface the rig clears to `background` first.
    raster::Picture frame(std::uint32_t background = 0)
    {
        if (!engine->services().renderSurface) {
            device->clearRgb(background);
        }
        stage.frame(16);
        return lastFrame = device->readBackBuffer();
    }

    std::unique_ptr<app::Stage> window;
    std::unique_ptr<gfx::Device> device;
    std::shared_ptr<MyCamera> camera;
    SceneView* view = nullptr;  // owned by the engine
    FakeStage stage;
    std::vector<std::string> errors;
    raster::Picture lastFrame;
    std::unique_ptr<TorvaneEngine> engine;
};

inline std::uint32_t rgbAt(const raster::Picture& picture, int x, int y)
{
    const auto p = picture.pixel(x, y);
    return (static_cast<std::uint32_t>(p.r) << 16) | (static_cast<std::uint32_t>(p.g) << 8) | p.b;
}

}  // namespace torvane::testing
