#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeServices.hpp"
#include "engine/support/FakeStage.hpp"
#include "objects3d/MyCube.hpp"
#include "objects3d/MyMesh.hpp"
#include "objects3d/ScenePhysics.hpp"

namespace torvane::testing {

// A cube of the given size on every side.
inline std::shared_ptr<MyCube> sizedCube(double size = 100)
{
    auto c = std::make_shared<MyCube>();
    for (scene3d::Dimension d : {scene3d::Dimension::Width, scene3d::Dimension::Height, scene3d::Dimension::Depth}) {
        c->setSize(d, size);
    }
    return c;
}

// An engine with the real physics world (every other service faked), started and playing, so
// frames on the manual clock step the world as a game's frames do.
struct PhysicsHarness {
    static constexpr double kFrameMs = 1000.0 / 60.0;

    PhysicsHarness()
    {
        EngineServices s;
        s.renderSurface = std::make_unique<FakeSurface>(&log);
        s.view = std::make_unique<FakeView>(&log);
        s.camera = std::make_unique<FakeCamera>(&log);
        s.physics = std::make_unique<ScenePhysics>();
        s.editTools = std::make_unique<FakeEditTools>(&log);
        s.overlayBackLayers = std::make_unique<FakeLayers>(&log, "back");
        s.overlayFrontLayers = std::make_unique<FakeLayers>(&log, "front");
        s.codeRunner = std::make_unique<FakeRunner>(&log);
        s.xmlScript = std::make_unique<FakeScript>(&log);
        s.factory = std::make_unique<FakeFactory>(&log);
        physics = static_cast<ScenePhysics*>(s.physics.get());
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
        engine->OnContextCreated();
        engine->Play();
    }

    // Registers the object as generated code does, after its attributes.
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> object, const std::string& name)
    {
        object->setName(name);
        engine->Add3DObject(nextId++, object, nullptr, "scene");
        return object;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            stage.frame(kFrameMs);
        }
    }
    void seconds(double s) { frames(static_cast<int>(std::lround(s * 60.0))); }

    Log log;
    FakeStage stage;
    ScenePhysics* physics = nullptr;
    std::unique_ptr<TorvaneEngine> engine;
    int nextId = 1;
};

}  // namespace torvane::testing
