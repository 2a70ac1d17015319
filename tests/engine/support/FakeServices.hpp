/*
 * Replaces the engine's services with recorders, so a test can check which calls were made and in
 * what order across services. They share one log through Logged, and values that a log line leaves
 * out are kept in public fields. Other fields steer the fakes: they make a call throw, report a
 * failed copy or hold back a completion until the test releases it. FakeFactory supplies
 * FakeObjects that write to the same kind of log.
 */
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineServices.hpp"
#include "engine/support/FakeObject.hpp"

namespace torvane::testing {

// Fakes of the engine's services; each writes "<service>.<call>" to one shared log.
struct Logged {
    // The log is borrowed and must outlive the fake. note() uses it unchecked, so null is not
    // allowed here, unlike in FakeObject.
    explicit Logged(Log* log) : log_(log) {}
    void note(const std::string& line) const { log_->push_back(line); }
    Log* log_;
};

struct FakeSurface : RenderSurface, Logged {
    using Logged::Logged;
    void clear() override { note("surface.clear"); }
    void present() override { note("surface.present"); }
    std::uint32_t clearColor() const override { return color; }
    // Changes the field without a log line; a test checks color instead.
    void setClearColor(std::uint32_t rgb) override { color = rgb; }
    std::uint32_t color = 0;
};

struct FakeView : ViewRenderer, Logged {
    using Logged::Logged;
    bool hasSurface() const override { return true; }
    void render() override
    {
        note("view.render");
        // Counts down the renders that still have to fail: with failures = 2 the first two calls
        // throw and the third returns. Each of them is logged first.
        if (failures > 0) {
            --failures;
            throw std::runtime_error("context lost");
        }
    }
    int width() const override { return 2; }
    int height() const override { return 1; }
    bool copyBackBuffer(std::vector<std::uint8_t>& pixels) override
    {
        // Fills whatever size the caller has allocated and never resizes. The pixels are
        // overwritten even when copyWorks makes the call report failure.
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = 0x80;
        }
        return copyWorks;
    }
    bool sceneHolds(const GameObject& object) const override { return scene.contains(&object); }
    void addToScene(const GameObjectPtr& object) override
    {
        // The set holds bare addresses for identity only and keeps no object alive. Adding an
        // object twice leaves one entry but two log lines.
        scene.insert(object.get());
        note("scene.add " + object->name());
    }
    void removeFromScene(const GameObject& object) override
    {
        // Erasing an object that is not in the scene does nothing, yet the call is still logged.
        scene.erase(&object);
        note("scene.remove " + object.name());
    }
    // Leaves no log line, so a test sees the clearing only through scene or sceneHolds().
    void clearScene() override { scene.clear(); }
    int failures = 0;
    bool copyWorks = true;
    std::set<const GameObject*> scene;
};

struct FakeCamera : CameraRig, Logged {
    using Logged::Logged;
    void updateController() override { note("camera.update"); }
    double x() const override { return cx; }
    double z() const override { return cz; }
    void clean() override
    {
        // Logged before the throw, so the attempt shows even when the camera fails.
        note("camera.clean");
        if (throwOnClean) {
            throw std::runtime_error("camera gone");
        }
    }
    void reset() override { note("camera.reset"); }
    void moveLocal(const glm::dvec3& direction, double distance) override
    {
        note("camera.move");
        // Keeps the last move only: direction (0, 0, 1) with distance 5 gives (0, 0, 5), whatever
        // was there before.
        moved = direction * distance;
    }
    glm::dvec3 moved{0.0};
    double cx = 0.0;
    double cz = 0.0;
    bool throwOnClean = false;
};

struct FakePhysics : PhysicsStepper, Logged {
    using Logged::Logged;
    void step(double seconds, int maxSteps, double fixed) override
    {
        note("physics.step");
        // The log line carries no numbers, so the arguments of each step are kept here in call
        // order.
        steps.push_back({seconds, maxSteps, fixed});
    }
    void addBody(GameObject& object) override { note("physics.add " + object.name()); }
    void removeBody(GameObject& object) override { note("physics.remove " + object.name()); }
    void clear() override { note("physics.clear"); }
    struct Step {
        double seconds;
        int maxSubSteps;
        double fixedStep;
    };
    std::vector<Step> steps;
};

struct FakeEditTools : EditTools, Logged {
    using Logged::Logged;
    void updateGizmo() override { note("gizmo.update"); }
    void detachGizmo() override { note("gizmo.detach"); }
    // The grid counts as visible exactly while edit mode is on; there is no separate switch.
    bool gridVisible() const override { return editOn; }
    void moveGrid(double x, double z) override
    {
        note("grid.move");
        gridX = x;
        gridZ = z;
    }
    void setEditMode(bool on) override { editOn = on; }
    bool editOn = false;
    double gridX = 0.0;
    double gridZ = 0.0;
};

struct FakeLayers : OverlayLayerSet, Logged {
    // The name becomes the log prefix, so several layer sets can share one log and still be told
    // apart.
    FakeLayers(Log* log, std::string name) : Logged(log), name(std::move(name)) {}
    void draw() override { note(name + ".draw"); }
    void start() override { note(name + ".start"); }
    void stop() override { note(name + ".stop"); }
    void clean() override { note(name + ".clean"); }
    GameObjectPtr objectById(int id) const override
    {
        auto it = objects.find(id);
        // An unknown id gives null rather than an error.
        return it == objects.end() ? nullptr : it->second;
    }
    std::string name;
    std::map<int, GameObjectPtr> objects;
};

struct FakeRunner : BlockRunner, Logged {
    using Logged::Logged;
    bool isRunning() const override { return running; }
    bool hasCode() const override { return code; }
    void stop(std::function<void()> completion) override
    {
        note("runner.stop");
        // A running block holds the completion back until finishBlock(); with nothing running it
        // is called before stop() returns. A test can thus check what the engine does while it
        // waits.
        if (running) {
            pending.push_back(std::move(completion));
        } else {
            completion();
        }
    }
    void runLevel(const std::string& level, bool, std::function<void()> completion) override
    {
        note("runner.run " + level);
        // Kept for the test to call when the level should end. A second runLevel replaces the
        // first completion, and running is left as it was.
        levelDone = std::move(completion);
    }
    // The running block finishes.
    void finishBlock()
    {
        // Cleared before the completions run, so one that calls stop() again is answered at once
        // instead of being queued.
        running = false;
        // Moved out first, so a completion that adds to pending does not disturb this loop, and a
        // second finishBlock() does not repeat the old ones.
        auto waiting = std::move(pending);
        for (auto& fn : waiting) {
            fn();
        }
    }
    bool running = false;
    bool code = false;
    std::vector<std::function<void()>> pending;
    std::function<void()> levelDone;
};

struct FakeScript : ProjectScript, Logged {
    using Logged::Logged;
    void reload(bool running, std::function<void()> onComplete) override
    {
        note(running ? "script.reload running" : "script.reload stopped");
        // Completes inside the call itself; an empty function is accepted.
        if (onComplete) {
            onComplete();
        }
    }
    std::optional<std::string> nodeXml(int id) const override
    {
        // Node 12 is the only one known here, as in nodeAttributes(); other ids give nullopt.
        return id == 12 ? std::optional<std::string>("<cube id=\"12\"/>") : std::nullopt;
    }
    std::optional<std::map<std::string, std::string>> nodeAttributes(int id) const override
    {
        if (id != 12) {
            return std::nullopt;
        }
        // The keys are the three texts FakeFactory gives a "material". FakeObject::setText drops
        // names it does not hold, so a key missing there would be lost.
        return std::map<std::string, std::string>{{"picture", "wood.png"}, {"color", "0xFF0000"}, {"name", "Wood"}};
    }
    bool debug() const override { return debugOn; }
    std::string projectGuid() const override { return "6F9619FF-8B86-D011-B42D-00C04FC964FF"; }
    bool debugOn = false;
};

struct FakeSound : SoundService, Logged {
    using Logged::Logged;
    void resumeAll() override { note("sound.resume"); }
    void pauseAll() override { note("sound.pause"); }
    void stopAll() override { note("sound.stop"); }
    void clearLibrary() override { note("sound.clearLibrary"); }
    void setMute(bool mute) override
    {
        // Stored and logged on each call, even when the value stays the same.
        muted_ = mute;
        note(mute ? "sound.mute" : "sound.unmute");
    }
    bool muted() const override { return muted_; }
    bool muted_ = false;
};

struct FakeVideo : VideoService, Logged {
    using Logged::Logged;
    void setPaused(bool paused) override { note(paused ? "video.pause" : "video.unpause"); }
    void clean() override { note("video.clean"); }
    // The cast drops the fraction, so 1.0 is logged as "video.volume 1" and 0.7 as "video.volume
    // 0".
    void setMasterVolume(double volume) override { note("video.volume " + std::to_string(static_cast<int>(volume))); }
};

struct FakeMultiplayer : MultiplayerService, Logged {
    using Logged::Logged;
    void disconnect() override { note("multiplayer.disconnect"); }
    void clean() override { note("multiplayer.clean"); }
};

struct FakeAds : AdsService, Logged {
    using Logged::Logged;
    void clean() override { note("ads.clean"); }
};

struct FakeResettables : RunResettables, Logged {
    using Logged::Logged;
    void clearMessage() override { note("message.clear"); }
    void resetRandom() override { note("random.reset"); }
    void releaseJoystick() override { note("joystick.release"); }
};

// Makes FakeObjects named after the factory, counting how many it made.
struct FakeFactory : ObjectFactory {
    explicit FakeFactory(Log* log) : log_(log) {}
    GameObjectPtr make(const std::string& name) override
    {
        // The one name that yields null, for testing a failed creation. It returns before the
        // counter moves.
        if (name == "unknown") {
            return nullptr;
        }
        // One counter serves all names: a first "cube" is cube1 and a "pointlight" made after it
        // is pointlight2.
        auto object = std::make_shared<FakeObject>(
            log_, name + std::to_string(++made),
            std::set<Operation>{Operation::Remove, Operation::dispose, Operation::RemoveFromScene});
        // A material loses Remove and RemoveFromScene, so those calls on it are ignored and leave
        // no log line.
        if (name == "material") {
            object->className_ = "MyMaterial";
            object->ops_ = {Operation::Init, Operation::dispose};
            object->texts = {{"picture", ""}, {"color", ""}, {"name", ""}};
        } else if (name == "directionallight") {
            object->className_ = "MyDirectionalLight";
        } else if (name == "pointlight") {
            object->className_ = "MyPointLight";
        }
        // Seeded on each object because FakeObject::setNumber ignores names that are not in props.
        object->props["ambient"] = 0;
        object->props["minDistance"] = -1;
        object->props["maxDistance"] = -1;
        return object;
    }
    Log* log_;
    int made = 0;
};

}  // namespace torvane::testing
