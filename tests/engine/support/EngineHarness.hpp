/*
 * Builds a complete engine whose services are fakes and gives tests direct access to them. The
 * fakes all write to one log, so a test can check the order of calls across services. The engine's
 * completion and error callbacks end up in plain members that a test reads afterwards. By the time
 * the constructor returns, the context has been created and the log emptied, so only what the test
 * itself causes is recorded.
 */
#pragma once

#include <memory>

#include "engine/FPSCounter.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeServices.hpp"
#include "engine/support/FakeStage.hpp"

namespace torvane::testing {

// An engine on a fake stage with every service faked, started and in state `Stop`.
struct EngineHarness {
    // With false, the engine gets an empty set of services, and surface, view and the other
    // shortcuts stay null.
    explicit EngineHarness(bool withServices = true)
    {
        EngineServices s;
        if (withServices) {
            s.renderSurface = std::make_unique<FakeSurface>(&log);
            s.view = std::make_unique<FakeView>(&log);
            s.camera = std::make_unique<FakeCamera>(&log);
            s.physics = std::make_unique<FakePhysics>(&log);
            s.editTools = std::make_unique<FakeEditTools>(&log);
            s.overlayBackLayers = std::make_unique<FakeLayers>(&log, "back");
            s.overlayFrontLayers = std::make_unique<FakeLayers>(&log, "front");
            s.codeRunner = std::make_unique<FakeRunner>(&log);
            s.xmlScript = std::make_unique<FakeScript>(&log);
            s.factory = std::make_unique<FakeFactory>(&log);
            s.mySound = std::make_unique<FakeSound>(&log);
            s.videoplayer = std::make_unique<FakeVideo>(&log);
            s.ads = std::make_unique<FakeAds>(&log);
            s.multiplayer = std::make_unique<FakeMultiplayer>(&log);
            s.resettables = std::make_unique<FakeResettables>(&log);
            // The shortcuts have to be taken before s is moved into the engine. Moving a
            // unique_ptr does not move its object, so they stay valid, but the engine owns the
            // fakes and they must not be used after it is gone.
            surface = static_cast<FakeSurface*>(s.renderSurface.get());
            view = static_cast<FakeView*>(s.view.get());
            camera = static_cast<FakeCamera*>(s.camera.get());
            physics = static_cast<FakePhysics*>(s.physics.get());
            edit = static_cast<FakeEditTools*>(s.editTools.get());
            back = static_cast<FakeLayers*>(s.overlayBackLayers.get());
            front = static_cast<FakeLayers*>(s.overlayFrontLayers.get());
            runner = static_cast<FakeRunner*>(s.codeRunner.get());
            script = static_cast<FakeScript*>(s.xmlScript.get());
        }
        engine = std::make_unique<TorvaneEngine>(
            stage, "<Torvane/>", [this] { ++completions; },
            [this](const std::string& message, bool force) {
                // The error is stored before onError runs, so the hook already finds it in the
                // lists, and it stays recorded even if the hook throws.
                errors.push_back(message);
                forced.push_back(force);
                if (onError) {
                    onError(message, force);
                }
            },
            std::move(s));
        engine->OnContextCreated();
        log.clear();
    }

    GameObjectPtr object(const std::string& name, std::set<Operation> ops = {})
    {
        return std::make_shared<FakeObject>(&log, name, std::move(ops));
    }
    // An unchecked cast: pass only objects that came from object().
    FakeObject& fake(const GameObjectPtr& object) { return static_cast<FakeObject&>(*object); }

    Log log;
    FakeStage stage;
    FakeSurface* surface = nullptr;
    FakeView* view = nullptr;
    FakeCamera* camera = nullptr;
    FakePhysics* physics = nullptr;
    FakeEditTools* edit = nullptr;
    FakeLayers* back = nullptr;
    FakeLayers* front = nullptr;
    FakeRunner* runner = nullptr;
    FakeScript* script = nullptr;
    int completions = 0;
    std::vector<std::string> errors;
    std::vector<bool> forced;
    std::function<void(const std::string&, bool)> onError;
    // Declared last so that it is destroyed first, while the log its fakes point to still exists.
    std::unique_ptr<TorvaneEngine> engine;
};

}  // namespace torvane::testing
