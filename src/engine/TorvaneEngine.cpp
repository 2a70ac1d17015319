/*
 * Runs a game from start-up through frames, levels and clean-up. The first context event clears
 * the state, attaches the frame listener and tells the host it is ready; after that the stage's
 * frames draw the picture and step the world only while playing. A run cleans first and then
 * reloads the document; once the program has run, the level is entered, objects are initialised
 * and play begins. Many services are optional and are tested for null before use. Errors mostly
 * end in one hook of the host, guarded against re-entry.
 */
#include "engine/TorvaneEngine.hpp"

#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>
#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include "engine/AssetCache.hpp"
#include "engine/AssetLoading.hpp"
#include "engine/EngineClassTable.hpp"
#include "engine/FPSCounter.hpp"
#include "engine/IntelliSense.hpp"
#include "engine/MyKeyboard.hpp"
#include "engine/Utils.hpp"
#include "platform/codec/Guid.hpp"
#include "engine/ScriptGameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"
#include "platform/scene3d/Animator.hpp"

namespace torvane {
namespace {

// The newest engine takes this place. A destructor clears it only if it still points to that
// engine, so destroying an older one leaves the newer one reachable.
TorvaneEngine* gEngine = nullptr;

// An engine operation's own event object over a C++ callable.
class FunctionEvent final : public EventObject {
public:
    explicit FunctionEvent(std::function<void()> fn) : fn_(std::move(fn)) {}
    void event(const js::Value*) override
    {
        // Calling an empty `std::function` throws, so an event made without a callable does
        // nothing instead. The event's value is not passed on.
        if (fn_) {
            fn_();
        }
    }

private:
    std::function<void()> fn_;
};

// Runs `step`; a failure is only logged, so one bad entry does not stop a walk.
template <class Step>
void guarded(const char* what, Step&& step)
{
    // Only exceptions derived from `std::exception` are swallowed; anything else thrown leaves the
    // walk.
    try {
        step();
    } catch (const std::exception& error) {
        spdlog::debug("{}: {}", what, error.what());
    }
}

}  // namespace

// Construction only connects things; start-up waits for `OnContextCreated`, and `onInitComplete`
// is kept until then. Failures in script event handlers come back through the hook given to
// `events_` and are reported without force.
TorvaneEngine::TorvaneEngine(Stage& stage, std::string schema, std::function<void()> onInitComplete,
                             ErrorHook onErrorFunc, EngineServices services, bool isWeb)
    : isWeb(isWeb), onErrorFunc(std::move(onErrorFunc)), setup(*this), mouse(stage, *this), stage_(stage),
      schema_(std::move(schema)), onInitComplete_(std::move(onInitComplete)), services_(std::move(services)),
      events_(stage, [this](const std::exception& error) { reportError(error, false); }), animationList_(tweenClock_)
{
    // Scripts reach this engine through `TorvaneEngine.GetEngine()`, its services through attach.
    gEngine = this;
    services_.attach(*this);
    // The counter is shared by the whole program and is given the address of this stage's clock,
    // so the stage has to outlive the engine. The destructor relies on that too when it removes
    // the frame listener.
    FPSCounter::useClock(&stage_.clock());
}

TorvaneEngine::~TorvaneEngine()
{
    // Zero means that no listener is attached, either because start-up never got that far or
    // because `Dispose` already took it off. The listener captures `this`, so it must not stay on
    // the stage after the engine has gone.
    if (frameListener_ != 0) {
        stage_.removeListener(frameListener_);
    }
    if (gEngine == this) {
        gEngine = nullptr;
        FPSCounter::useClock(nullptr);
    }
}

TorvaneEngine* TorvaneEngine::GetEngine() { return gEngine; }

// ---------------------------------------------------------------- start-up chain

void TorvaneEngine::OnContextCreated()
{
    // A restored context finds everything in place.
    if (initialized_) {
        return;
    }
    // Set before the chain runs, so a start-up that failed is reported once and not tried again by
    // the next context event.
    initialized_ = true;
    try {
        RunStartupChain();
    } catch (const std::exception& error) {
        reportError(error, true);
    }
}

void TorvaneEngine::RunStartupChain()
{
    playStatus_ = PlayStatus::Stop;
    cameraControllerEnable = true;
    running_ = false;
    keys.clear();
    registry_.clear();
    InitObjectTypes();
    // A sound service supplied by the host is kept; the maker is used only when there is none.
    if (!services_.mySound && services_.makeSound) {
        services_.mySound = services_.makeSound(*this);
    }
    StartEventListeners();
    setup.Reset();
    // Has to be set before the callback. Until then `Clean` skips `cleanNow`, so a run started
    // from `onInitComplete_` would begin without the clean it needs.
    startupFinished_ = true;
    if (onInitComplete_) {
        onInitComplete_();
    }
}

void TorvaneEngine::StartEventListeners()
{
    FPSCounter::Reset();
    renderRetries_ = maxRenderRetries;
    // Attached first, so the engine's frame runs before the script stage listeners.
    frameListener_ = stage_.addListener("enterFrame", [this] { handleEnterFrame(); });
}

// ---------------------------------------------------------------- frame loop

bool TorvaneEngine::isCodeRunning() const { return services_.codeRunner && services_.codeRunner->isRunning(); }

void TorvaneEngine::handleEnterFrame()
{
    // Nothing is drawn while rendering is off, the view is missing or the code runner is busy.
    // Resetting the counter on each skipped frame makes it measure afresh when drawing resumes.
    if (!renderEnable || !services_.view || isCodeRunning()) {
        FPSCounter::Reset();
        return;
    }
    try {
        renderFrame();
        // One good frame refills the count, so only failures in a row lead to a report.
        renderRetries_ = maxRenderRetries;
    } catch (const std::exception& error) {
        renderFailed(error.what());
    }
}

// The order of the calls is the layering of the picture: back layers, then the 3D view, then front
// layers. The world steps after the view has rendered, so the 3D picture shows the state left by
// the previous step.
void TorvaneEngine::renderFrame()
{
    EngineServices& s = services_;
    if (s.renderSurface) {
        s.renderSurface->clear();
    }
    if (cameraControllerEnable && s.camera) {
        s.camera->updateController();
    }
    if (s.editTools) {
        s.editTools->updateGizmo();
        if (s.editTools->gridVisible() && s.camera) {
            // fmod keeps the camera's sign, so the grid steps toward zero.
            const double x = s.camera->x();
            const double z = s.camera->z();
            // Snaps the grid to multiples of 50, so it follows the camera without its lines
            // appearing to slide. A camera at x 130 gives 130 - 30 = 100, and one at -130 gives
            // -130 + 30 = -100.
            s.editTools->moveGrid(x - std::fmod(x, 50.0), z - std::fmod(z, 50.0));
        }
    }
    if (s.overlayBackLayers) {
        s.overlayBackLayers->draw();
    }
    if (s.view->hasSurface()) {
        s.view->render();
    }
    FPSCounter::Update();
    // The ratio of wanted to measured frame rate. With a stage rate of 60 and 30 measured frames
    // it is 2.0, so movement scaled by it keeps its speed; before there is a measurement it is
    // 1.0, which also avoids dividing by zero.
    deltaTime_ = FPSCounter::fps() > 0.0 ? stage_.frameRate() / FPSCounter::fps() : 1.0;
    if (playStatus_ == PlayStatus::Play) {
        stepWorld();
    }
    if (s.overlayFrontLayers) {
        s.overlayFrontLayers->draw();
    }
    // Answered after all layers are drawn and before `present`, while the finished picture is
    // still in the back buffer.
    if (captureRequested_) {
        answerCapture();
    }
    if (s.renderSurface) {
        s.renderSurface->present();
    }
}

void TorvaneEngine::stepWorld()
{
    // Failures here are logged and not counted as render failures.
    try {
        if (services_.physics) {
            // Only an explicit false picks the fixed step, which is 1/60 second at a stage rate of
            // 60. An unset option compares unequal to false, so it uses the measured time just as
            // true does.
            const double seconds = physicsAutoSpeed == false ? 1.0 / stage_.frameRate() : FPSCounter::elapsed();
            services_.physics->step(seconds, maxSubSteps, timeStep);
        }
        tweenClock_.advance(FPSCounter::elapsed());
        // A running total in milliseconds that grows only in this method, so animators stand still
        // while the game is paused and go on from the same point.
        animationClockMs_ += FPSCounter::elapsed() * 1000.0;
        // The engine holds animators weakly and does not keep them alive. Those whose owners have
        // let go are dropped here before the walk.
        std::erase_if(animators_, [](const auto& weak) { return weak.expired(); });
        // A copy is walked, because an update that leads to `AddAnimator` could reallocate the
        // vector under the loop. Each entry is locked again, since an earlier update may have
        // released a later animator.
        for (const auto& weak : std::vector<std::weak_ptr<scene3d::Animator>>(animators_)) {
            if (auto animator = weak.lock()) {
                animator->update(animationClockMs_);
            }
        }
    } catch (const std::exception& error) {
        spdlog::debug("{}", error.what());
    }
}

void TorvaneEngine::AddAnimator(const std::shared_ptr<scene3d::Animator>& animator)
{
    if (!animator) {
        return;
    }
    // A second entry would update the same animator twice in a frame. An expired entry locks to
    // null and so never matches the argument, which is known not to be null here.
    for (const auto& weak : animators_) {
        if (weak.lock() == animator) {
            return;
        }
    }
    animators_.push_back(animator);
}

void TorvaneEngine::renderFailed(const std::string& message)
{
    const std::string text = "Error while rendering: " + message;
    spdlog::debug("{}", text);
    // Counts down before testing: with a limit of 3, the first two failures in a row are only
    // logged and the third goes on to the report.
    if (--renderRetries_ > 0) {
        return;
    }
    renderRetries_ = maxRenderRetries;
    stackTrace = message;
    // A pending capture is answered now, so its caller does not go on waiting for a frame that
    // renders.
    if (captureRequested_) {
        answerCapture();
    }
    // The raw flag keeps the text out of `ErrorMessageFormat`, and -1 says that there is no script
    // line to name.
    OnScriptError(text, "", -1, true);
    // Only an editing host goes into edit mode here; the player never does.
    if (playStatus_ != PlayStatus::Stop) {
        // Outside an editor this still stops the game and resets the camera; only the edit mode
        // depends on `isEditor`.
        Stop(ResetCamera::Yes, app::toFlag<EditMode>(isEditor));
    }
}

void TorvaneEngine::CaptureImage(std::function<void(const Snapshot&)> callback)
{
    // One callback is held at a time, so a new request replaces the one before it.
    captureCallback_ = std::move(callback);
    // With rendering off no frame will come to serve the request. It is answered at once, and
    // `answerCapture` then gives an opaque black picture of the view's size.
    if (!renderEnable) {
        answerCapture();
        return;
    }
    captureRequested_ = true;
}

void TorvaneEngine::answerCapture()
{
    captureRequested_ = false;
    Snapshot shot;
    if (services_.view) {
        shot.width = services_.view->width();
        shot.height = services_.view->height();
    }
    // Four bytes a pixel, all zero at first; the loop then makes the picture opaque by setting
    // every fourth byte. A 2 by 1 picture has 8 bytes, with alpha at indices 3 and 7.
    shot.rgba.assign(static_cast<std::size_t>(shot.width) * shot.height * 4, 0);
    for (std::size_t i = 3; i < shot.rgba.size(); i += 4) {
        shot.rgba[i] = 0xFF;
    }
    if (services_.view && renderEnable) {
        // A failed copy leaves the picture black rather than giving none.
        std::vector<std::uint8_t> pixels = shot.rgba;
        try {
            // The copy goes into a separate buffer that replaces the black picture only when it
            // succeeded and kept its size. A half-written buffer therefore never reaches the
            // callback, and the data matches the stated width and height.
            if (services_.view->copyBackBuffer(pixels) && pixels.size() == shot.rgba.size()) {
                shot.rgba = std::move(pixels);
            }
        } catch (const std::exception& error) {
            spdlog::debug("capture: {}", error.what());
        }
    }
    snapshotBitmap_ = std::move(shot);
    // Moved out and cleared before the call, so a callback that asks for another capture does not
    // have its new request wiped.
    auto callback = std::move(captureCallback_);
    captureCallback_ = nullptr;
    if (callback) {
        callback(snapshotBitmap_);
    }
}

// ---------------------------------------------------------------- play states

void TorvaneEngine::Play()
{
    const auto started = std::chrono::steady_clock::now();
    ClearKeys();
    if (services_.mySound) {
        services_.mySound->resumeAll();
    }
    // Attaches again what `Pause` detached; the listeners themselves are kept across a pause and
    // dropped only by a clean.
    events_.attachAll();
    OverlayPlay();
    spdlog::debug(
        "Play: {}",
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    // Comes after the sounds, listeners and layers have started, so the time spent on them is not
    // measured as part of the first played frame.
    FPSCounter::Reset();
    if (services_.videoplayer) {
        services_.videoplayer->setPaused(false);
    }
    renderEnable = true;
    running_ = true;
    // Set last: if a step above throws, the engine does not count as playing and `renderFrame`
    // does not step the world.
    playStatus_ = PlayStatus::Play;
}

// Silences the game but keeps its objects and leaves `running_` set, so `Run` can go straight back
// to `Play`. Objects are given their `Stop` operation where they have one.
void TorvaneEngine::Pause()
{
    try {
        ClearKeys();
        if (services_.mySound) {
            services_.mySound->pauseAll();
        }
        events_.detachAll();
        for (const GameObjectPtr& object : registry_.objects()) {
            object->callIfPresent(Operation::Stop);
        }
        OverlayStop();
        // Reached only when the listeners, objects and layers have all been stopped. An exception
        // on the way is reported and leaves the old status in place.
        playStatus_ = PlayStatus::Pause;
        if (services_.videoplayer) {
            services_.videoplayer->setPaused(true);
        }
    } catch (const std::exception& error) {
        reportError(error, false);
    }
    // Outside the try block, so the picture goes on being drawn even when pausing failed part of
    // the way.
    renderEnable = true;
}

// Pauses at once, but the rest waits until the code runner has stopped, which may be later. Until
// then the status reads `Pause`. `UpdateScript` then cleans the old run and reloads the document
// without running it, keeping the caches.
void TorvaneEngine::Stop(ResetCamera resetCamera, EditMode editMode, std::function<void()> onComplete)
{
    try {
        Pause();
        // Mutable because `onComplete` is moved out of the closure, which makes it good for a
        // single run.
        auto completion = [this, resetCamera, editMode, onComplete = std::move(onComplete)]() mutable {
            try {
                UpdateScript(resetCamera, Running::No, CleanCache::No, std::move(onComplete));
                EnableEdit(editMode == EditMode::Yes);
                renderEnable = true;
                playStatus_ = PlayStatus::Stop;
            } catch (const std::exception& error) {
                reportError(error, false);
            }
        };
        if (services_.codeRunner) {
            services_.codeRunner->stop(std::move(completion));
        } else {
            completion();
        }
        if (services_.multiplayer) {
            services_.multiplayer->disconnect();
        }
    } catch (const std::exception& error) {
        reportError(error, false);
    }
}

// Unlike `Stop`, this does not pause first: once the code runner has stopped, the clean takes down
// the old run and the reload starts the next. Materials and cached assets stay, so they need not
// be loaded again.
void TorvaneEngine::Restart(std::function<void()> onComplete)
{
    auto completion = [this, onComplete = std::move(onComplete)]() mutable {
        ClearKeys();
        UpdateScript(ResetCamera::Yes, Running::Yes, CleanCache::No, std::move(onComplete));
    };
    if (services_.codeRunner) {
        services_.codeRunner->stop(std::move(completion));
    } else {
        completion();
    }
}

void TorvaneEngine::SaveValue(const std::string& file, const std::string& key, const std::string& value)
{
    // A missing store and a failed write both throw, so a caller cannot mistake lost data for
    // saved data. Reading is milder: `LoadValue` gives nothing when there is no store.
    if (!services_.localStore || !services_.localStore->save(file, key, value)) {
        throw std::runtime_error("the local store cannot be written");
    }
}

std::optional<std::string> TorvaneEngine::LoadValue(const std::string& file, const std::string& key) const
{
    return services_.localStore ? services_.localStore->load(file, key) : std::nullopt;
}

void TorvaneEngine::RestartGame()
{
    if (!running_) {
        return;
    }
    // A host that sets its own restart function takes over completely, and the engine's `Restart`
    // is then not used.
    if (restartFunc) {
        restartFunc();
    } else {
        Restart();
    }
}

void TorvaneEngine::Run()
{
    try {
        switch (playStatus_) {
        case PlayStatus::Play:
        // `Running` means that a start is already under way but `Play` has not been reached, so a
        // second request must not begin another clean and reload.
        case PlayStatus::Running: return;
        case PlayStatus::Stop:
            EnableEdit(false);
            UpdateScript(ResetCamera::Yes, Running::Yes);
            return;
        // Resuming keeps the game's state; only the start from `Stop` cleans and reloads.
        case PlayStatus::Pause: Play(); return;
        }
    } catch (const std::exception& error) {
        reportError(error, false);
    }
}

void TorvaneEngine::UpdateScript(ResetCamera resetCamera, Running running, CleanCache cleanCache,
                                 std::function<void()> onComplete)
{
    try {
        // Set before the clean and reload, because `SetTimeOut`, `registerLight` and `RestartGame`
        // read it to decide whether a run is on.
        running_ = running == Running::Yes;
        updateCleansCache_ = cleanCache == CleanCache::Yes;
        if (running_) {
            playStatus_ = PlayStatus::Running;
        }
        // The reload is the clean's completion, so the new run's objects are not registered until
        // the old ones are gone. After a failed clean the completion is not called and nothing is
        // reloaded.
        Clean(resetCamera, cleanCache, [this, running, onComplete = std::move(onComplete)]() mutable {
            if (services_.xmlScript) {
                services_.xmlScript->reload(running == Running::Yes, std::move(onComplete));
            }
        });
    } catch (const std::exception& error) {
        reportError(error, false);
    }
}

void TorvaneEngine::EnableEdit(bool enable)
{
    // The wish is masked by `editAllowed`: where that is false, even `EnableEdit(true)` leaves
    // edit mode off, and the tools are told the result and not the wish.
    editMode_ = enable && editAllowed;
    if (services_.editTools) {
        services_.editTools->setEditMode(editMode_);
    }
}

void TorvaneEngine::OverlayPlay()
{
    if (services_.overlayFrontLayers) {
        services_.overlayFrontLayers->start();
    }
    if (services_.overlayBackLayers) {
        services_.overlayBackLayers->start();
    }
}

void TorvaneEngine::OverlayStop()
{
    if (services_.overlayFrontLayers) {
        services_.overlayFrontLayers->stop();
    }
    if (services_.overlayBackLayers) {
        services_.overlayBackLayers->stop();
    }
}

void TorvaneEngine::OverlayClean()
{
    if (services_.overlayFrontLayers) {
        services_.overlayFrontLayers->clean();
    }
    if (services_.overlayBackLayers) {
        services_.overlayBackLayers->clean();
    }
}

void TorvaneEngine::Clean(ResetCamera resetCamera, CleanCache cleanCache, std::function<void()> onComplete)
{
    // May run later than this call, once the code runner has stopped, so all it needs is captured
    // by value. Work that depends on the clean belongs in `onComplete`, not after the call to
    // `Clean`.
    auto completion = [this, resetCamera, cleanCache, onComplete = std::move(onComplete)]() {
        // Before start-up has finished there is nothing a run made; and a clean asked for while
        // one runs (the error road cleaning after a failed clean) must not recurse.
        if (startupFinished_ && !cleaning_) {
            cleaning_ = true;
            try {
                cleanNow(resetCamera, cleanCache);
            } catch (const std::exception& error) {
                // Lowered before the report, because the host's hook may ask for a clean of its
                // own, which would otherwise be turned away as nested.
                cleaning_ = false;
                reportError(error, true);
                return;
            }
            cleaning_ = false;
        } else if (cleaning_) {
            spdlog::debug("Clean: already cleaning");
            // A nested request returns without calling its `onComplete`; only the outer clean goes
            // on to its own.
            return;
        }
        if (onComplete) {
            onComplete();
        }
    };
    if (services_.codeRunner) {
        services_.codeRunner->stop(std::move(completion));
    } else {
        completion();
    }
}

void TorvaneEngine::cleanNow(ResetCamera resetCamera, CleanCache cleanCache)
{
    EngineServices& s = services_;
    ClearKeys();
    if (s.editTools) {
        s.editTools->detachGizmo();
    }

    // Listeners, time-outs and functions go first, so the old run's handlers are not triggered
    // while its objects are taken down.
    guarded("Clean listeners", [&] { events_.clearListeners(); });
    guarded("Clean time-outs", [&] { events_.cancelTimeOuts(); });
    events_.clearFuncs();

    for (const GameObjectPtr& object : registry_.objects()) {
        guarded("Clean object", [&] { object->call(Operation::clean); });
    }
    animationList_.clear();

    registry_.clear();
    // Lets go of the engine's own hold on what `factory` made during the run. It follows the walk
    // above, which still needs the registered objects.
    runObjects_.clear();
    forceFullScreen = false;
    use2dHierarchy = false;

    setBackgroundColor(cleanClearColor);
    OverlayClean();

    if (s.camera) {
        s.camera->clean();
        if (resetCamera == ResetCamera::Yes) {
            s.camera->reset();
        }
    }

    // Every light and fog ever registered, also those a later one under the same key replaced.
    for (const GameObjectPtr& light : std::vector<GameObjectPtr>(lights_.everyLight())) {
        // Runs before `clearScene`, since `RemoveFromScene` acts only on what the scene still
        // holds. The walk uses a copy of the list, so a light's own `Remove` may change the
        // original.
        guarded("Clean light", [&] {
            RemoveFromScene(light);
            light->call(Operation::Remove);
        });
    }
    for (const GameObjectPtr& fog : std::vector<GameObjectPtr>(lights_.everyFog())) {
        guarded("Clean fog", [&] { fog->call(Operation::dispose); });
    }
    lights_.clear();
    // Nodes the game added but never registered are not reached above.
    if (s.view) {
        guarded("Clean scene", [&] { s.view->clearScene(); });
    }

    tweenClock_.purge();

    // An ordinary stop or restart skips this block, which is why materials, loaded sounds and
    // cached assets are there for the next run.
    if (cleanCache == CleanCache::Yes) {
        for (const auto& entry : std::map<int, GameObjectPtr>(materials_.list())) {
            guarded("Clean material", [&] { entry.second->call(Operation::dispose); });
        }
        materials_.clear();
        if (s.mySound) {
            s.mySound->clearLibrary();
        }
        if (assetCache_) {
            assetCache_->clear();
        }
    }
    if (s.mySound) {
        s.mySound->stopAll();
    }
    if (s.resettables) {
        s.resettables->clearMessage();
    }
    if (s.physics) {
        s.physics->clear();
    }
    // Puts the settings back after the old run's handlers and objects are gone, so none of them
    // can change the defaults again before the next run.
    setup.Reset();
    myRandom.Clean();
    if (s.resettables) {
        s.resettables->resetRandom();
        s.resettables->releaseJoystick();
    }
    if (s.ads) {
        s.ads->clean();
    }
    if (s.videoplayer) {
        s.videoplayer->clean();
    }
    if (s.multiplayer) {
        s.multiplayer->clean();
    }
    SetVsyncEnable(false);
    // What the old run's script made is garbage now; much of it is cyclic (functions and their
    // prototypes), which only a full collection frees, so a restart would otherwise pile it up.
    if (js::Heap* heap = js::Heap::current()) {
        heap->collectGarbage();
    }
}

// ---------------------------------------------------------------- errors

void TorvaneEngine::reportError(const std::exception& error, bool force)
{
    // A script error that carries a stack gives that as the trace; any other exception has only
    // its message to offer.
    const auto* scriptError = dynamic_cast<const js::ScriptError*>(&error);
    reportError(error.what(), force,
                scriptError && !scriptError->stack().empty() ? scriptError->stack() : error.what());
}

void TorvaneEngine::reportError(const std::string& message, bool force, const std::string& stack)
{
    stackTrace = stack.empty() ? message : stack;
    callErrorHook(message, force);
}

void TorvaneEngine::callErrorHook(const std::string& message, bool force)
{
    // The host's hook cleans the engine; an error raised on that road is not reported again.
    if (inErrorHook_ || !onErrorFunc) {
        spdlog::error("{}", message);
        return;
    }
    inErrorHook_ = true;
    try {
        // The flag is lowered on both ways out. Left up after an exception, it would turn every
        // later report into a mere log line.
        onErrorFunc(message, force);
    } catch (...) {
        inErrorHook_ = false;
        throw;
    }
    inErrorHook_ = false;
}

std::string TorvaneEngine::GetScriptError(const std::string& nodeId, int line) const
{
    std::string text;
    char* end = nullptr;
    const bool blank = nodeId.find_first_not_of(" \t\r\n") == std::string::npos;
    const double number = blank ? NAN : std::strtod(nodeId.c_str(), &end);
    // The whole text must be a number: "12" adds the XML of node 12, while "12a" is refused
    // because parsing stops at the letter. A fraction such as "12.5" adds only the line break, as
    // no node has such an id.
    if (!blank && end && *end == '\0' && std::isfinite(number)) {
        text += "\r\n";
        if (services_.xmlScript && number == std::floor(number)) {
            text += services_.xmlScript->nodeXml(static_cast<int>(number)).value_or("");
        }
    }
    if (line != -1) {
        text += "\r\nScript Line Number: " + std::to_string(line);
    }
    return text;
}

void TorvaneEngine::OnScriptError(const std::string& message, const std::string& nodeId, int line, bool raw)
{
    std::string text = message;
    // Formatting comes before the node's XML and the line number are appended, so those two reach
    // the reader unchanged.
    if (!raw && services_.xmlScript && services_.xmlScript->debug()) {
        text = Utils::ErrorMessageFormat(text);
    }
    text += GetScriptError(nodeId, line);
    // The host's script error handler comes first; the general error hook is used only when none
    // is set.
    if (onScriptError) {
        onScriptError(text);
    } else {
        callErrorHook(text, false);
    }
}

// ---------------------------------------------------------------- registry and levels

void TorvaneEngine::Add3DObject(int id, const GameObjectPtr& object, GameObject* parentModel, std::string level)
{
    if (!object) {
        return;
    }
    // An object without a level belongs to "scene", which is shown at every level. When no level
    // is current yet, the first one named by an added object becomes current.
    if (level.empty()) {
        level = "scene";
    } else if (!registry_.currentLevel()) {
        registry_.setCurrentLevel(level);
    }
    auto& levels = registry_.levels();
    if (const auto previous = object->level()) {
        // Only this object's own entry moves; another object under the id keeps its place.
        if (auto* map = levels.find(*previous)) {
            if (const GameObjectPtr* held = map->find(id); held && held->get() == object.get()) {
                map->erase(id);
            }
        }
    }
    // The level has to be stored before `AddToScene`, which reads it back through
    // `IsAtCurrentLevel` to decide whether the object gets a physics body.
    object->setLevel(level);
    auto& levelMap = levels.at_or_append(level);
    if (!parentModel) {
        // Only objects without a parent get an entry in the level map; a child enters and leaves
        // the scene with its parent. An object of another level is kept here, out of the scene,
        // until `enterLevel` adds it.
        levelMap.insert_or_assign(id, object);
        if (level == "scene" || level == registry_.currentLevel()) {
            AddToScene(object);
        } else {
            object->detachFromParent();
        }
    } else if (parentModel->canHoldChildren()) {
        parentModel->addChild(object);
    }
    // Done for children and top-level objects alike, so lookups by id find both.
    registry_.registerObject(id, object);
}

void TorvaneEngine::RemoveObject(int id, WithChildren withChildren)
{
    // Zero is not accepted as an id, so the call does nothing.
    if (id == 0) {
        return;
    }
    if (GameObjectPtr object = registry_.byId(id)) {
        removeObject(id, object, withChildren);
    }
}

void TorvaneEngine::removeObject(int id, const GameObjectPtr& object, WithChildren withChildren)
{
    // Unregistered before anything else, so lookups no longer find the object while it is being
    // cleaned. With children included, those that have an id are removed depth first, ahead of
    // their parent's own clean.
    registry_.unregister(id, *object);
    if (withChildren == WithChildren::Yes) {
        for (const GameObjectPtr& child : object->children()) {
            if (const auto childId = child->id()) {
                removeObject(*childId, child, WithChildren::Yes);
            }
        }
    }
    // `dispose` is the fallback for objects that have no `clean`; an object that has both gets
    // only `clean`.
    if (!object->callIfPresent(Operation::clean)) {
        object->callIfPresent(Operation::dispose);
    }
}

void TorvaneEngine::ChangeObjectName(const GameObjectPtr& object, const std::string& oldName,
                                     const std::string& newName)
{
    if (object) {
        registry_.renamed(object, oldName, newName);
    }
}

GameObjectPtr TorvaneEngine::GetModelById(int id) const
{
    // The first holder wins: registered objects, then lights, then front layers, then back layers.
    // An id used both by a model and by an overlay object therefore gives the model.
    if (registry_.hasId(id)) {
        return registry_.byId(id);
    }
    if (lights_.hasLightId(id)) {
        return lights_.lightById(id);
    }
    if (services_.overlayFrontLayers) {
        if (GameObjectPtr object = services_.overlayFrontLayers->objectById(id)) {
            return object;
        }
    }
    if (services_.overlayBackLayers) {
        return services_.overlayBackLayers->objectById(id);
    }
    return nullptr;
}

GameObjectPtr TorvaneEngine::GetModelByName(const std::string& name) const
{
    // This name is taken by the engine's camera, so a registered object called "Camera" cannot be
    // found by name.
    if (name == "Camera") {
        return services_.cameraObject;
    }
    return registry_.byName(name);
}

GameObjectPtr TorvaneEngine::GetModelByGuid(const std::string& guid) const { return registry_.byGuid(guid); }

void TorvaneEngine::SetObjectGuid(GameObject* model, const std::string& guid, const std::string& originalGuid,
                                  bool multiplayerInstance)
{
    if (!model || !model->hasMember("guid") || originalGuid.empty()) {
        return;
    }
    model->setText("originalGuid", originalGuid);
    // An explicit guid wins. Otherwise the first copy of a node keeps the node's guid "A", and a
    // second copy made after the first was registered gets a new one. A multiplayer instance
    // always gets a new one unless its guid is given. `originalGuid` still links every copy to its
    // node.
    if (!guid.empty()) {
        model->setText("guid", guid);
    } else if (multiplayerInstance || registry_.hasGuid(originalGuid)) {
        // Copies of one node must not share a guid with an object already registered.
        model->setText("guid", codec::Guid::create());
    } else {
        model->setText("guid", originalGuid);
    }
}

void TorvaneEngine::SetObjectPlayerGuid(GameObject* model, const std::optional<std::string>& playerGuid)
{
    if (!model || !model->hasMember("playerGuid") || !playerGuid) {
        return;
    }
    model->setText("playerGuid", *playerGuid);
    if (model->hasMember("originalPlayerGuid")) {
        model->setText("originalPlayerGuid", *playerGuid);
    }
}

bool TorvaneEngine::IsAtCurrentLevel(const GameObject& object) const
{
    const auto level = object.level();
    // An object that has no level at all counts as present everywhere, just like one in "scene".
    return !level || *level == "scene" || *level == registry_.currentLevel();
}

void TorvaneEngine::AddToScene(const GameObjectPtr& object)
{
    // Makes the call repeatable: `enterLevel` may pass objects that are already in the scene, and
    // they must not get a second physics body.
    if (!object || !services_.view || services_.view->sceneHolds(*object)) {
        return;
    }
    // An object with its own `AddToScene` takes over the whole job, so neither the body nor the
    // view is handled for it here.
    if (object->callIfPresent(Operation::AddToScene)) {
        return;
    }
    if (services_.physics && object->hasCollisionBody() && IsAtCurrentLevel(*object)) {
        services_.physics->addBody(*object);
    }
    services_.view->addToScene(object);
}

void TorvaneEngine::RemoveFromScene(const GameObjectPtr& object)
{
    if (!object || !services_.view || !services_.view->sceneHolds(*object)) {
        return;
    }
    if (object->callIfPresent(Operation::RemoveFromScene)) {
        return;
    }
    // The object is paused and loses its physics body before it leaves the view, so it does not go
    // on colliding while out of sight.
    object->callIfPresent(Operation::Pause);
    if (services_.physics && object->hasCollisionBody()) {
        services_.physics->removeBody(*object);
    }
    services_.view->removeFromScene(*object);
}

void TorvaneEngine::SeedLevels(const std::vector<std::string>& documentLevels)
{
    // Creates an entry for each named level in advance, so `IncrementLevel` can also reach a level
    // that no object has been added to yet.
    documentLevels_ = documentLevels;
    auto& levels = registry_.levels();
    levels.at_or_append("scene");
    for (const std::string& name : documentLevels) {
        if (!name.empty()) {
            levels.at_or_append(name);
        }
    }
}

std::string TorvaneEngine::GetLevel(const pugi::xml_node& node)
{
    // Starts at the node itself and climbs, so the nearest enclosing level wins. A level node
    // without a name means "scene" and ends the search; an outer level is not consulted.
    for (pugi::xml_node at = node; at; at = at.parent()) {
        std::string name = at.name();
        for (char& c : name) {
            // The cast to `unsigned char` is needed because `std::tolower` is undefined for
            // negative values, which a plain `char` can hold in non-ASCII names.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (name == "level") {
            const std::string level = at.attribute("name").value();
            return level.empty() ? "scene" : level;
        }
    }
    return "scene";
}

std::optional<std::string> TorvaneEngine::GetFirstLevel() const
{
    for (const std::string& name : documentLevels_) {
        if (!name.empty()) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> TorvaneEngine::GetCurrentLevelName() const
{
    if (registry_.currentLevel()) {
        return registry_.currentLevel();
    }
    return GetFirstLevel();
}

void TorvaneEngine::SetLevel(const std::string& name, std::function<void()> onComplete, ShowLoading showLoading)
{
    // Asking for the current level enters nothing again but still calls back, so callers can rely
    // on their completion.
    if (registry_.currentLevel() == name) {
        if (onComplete) {
            onComplete();
        }
        return;
    }
    // Changed before the level's code runs, so objects that the code adds to this level go
    // straight into the scene.
    registry_.setCurrentLevel(name);
    if (!services_.codeRunner || !services_.codeRunner->hasCode()) {
        if (onComplete) {
            onComplete();
        }
        return;
    }
    // Remembered here because `Pause` overwrites the status before the completion can read it.
    const PlayStatus remembered = playStatus_;
    if (remembered == PlayStatus::Play) {
        Pause();
    }
    const bool withLoading = showLoading == ShowLoading::Yes;
    services_.codeRunner->runLevel(name, withLoading, [this, remembered, onComplete = std::move(onComplete)] {
        enterLevel();
        if (onComplete) {
            onComplete();
        }
        // Play resumes only if the game was playing before the change and the run is still on; a
        // stop during the load clears `running_` and must not be undone.
        if (running_ && remembered == PlayStatus::Play) {
            Play();
        }
    });
}

void TorvaneEngine::enterLevel()
{
    const auto current = registry_.currentLevel();
    // Both walks use snapshots, because `Init` and `Play` run game code that may add objects or
    // change levels. Objects in "scene" stay through every change and are left alone.
    for (const auto& [level, objects] : registry_.levels().snapshot()) {
        if (level == "scene") {
            continue;
        }
        for (const auto& entry : objects.snapshot()) {
            const GameObjectPtr& object = entry.second;
            if (level == current) {
                // Added to the scene before `Init`, so an object initialises with its place in the
                // view already settled.
                AddToScene(object);
                object->callIfPresent(Operation::Init);
                object->callIfPresent(Operation::Play);
            } else {
                RemoveFromScene(object);
            }
        }
    }
}

void TorvaneEngine::IncrementLevel()
{
    // Looks for the next level after the current one, passing over "scene". With "scene", "A" and
    // "B", the step from "A" leads to "B"; from "B" the loop finds nothing and the first document
    // level, "A", is entered again.
    const auto current = registry_.currentLevel();
    bool passed = false;
    for (const std::string& level : registry_.levels().keys()) {
        if (passed && level != "scene") {
            SetLevel(level);
            return;
        }
        if (level == current) {
            passed = true;
        }
    }
    if (const auto first = GetFirstLevel()) {
        SetLevel(*first);
    }
}

GameObjectPtr TorvaneEngine::Add2DObject(int id, const GameObjectPtr& object, OverlayRegistry* layer,
                                         GameObject* parent)
{
    // A parent counts only while `use2dHierarchy` is on, and each clean turns that off, so a game
    // has to ask for it in every run.
    if (!use2dHierarchy) {
        parent = nullptr;
    }
    if (object && layer) {
        layer->add(id, object, object->name(), parent);
    }
    return object;
}

void TorvaneEngine::Remove2DObject(const GameObjectPtr& object)
{
    if (!object) {
        return;
    }
    // Only an object that knows both its layer and its id can be taken off the layer. It is hidden
    // in any case, if it can be, and then gets `Remove`, or `dispose` where it has no `Remove`.
    if (OverlayRegistry* layer = object->layer()) {
        if (const auto id = object->id()) {
            layer->remove(*id, object->name(), *object);
        }
    }
    if (object->hasVisible()) {
        object->setVisible(false);
    }
    if (!object->callIfPresent(Operation::Remove)) {
        object->callIfPresent(Operation::dispose);
    }
}

// ---------------------------------------------------------------- script events

EventObjectPtr TorvaneEngine::GetEventClass(std::function<void()> fn) const
{
    return std::make_shared<FunctionEvent>(std::move(fn));
}

void TorvaneEngine::AddEventListener(const std::string& eventType, const EventObjectPtr& eventClass)
{
    // The flag tells the event list whether play is on already. Outside play, listeners wait for
    // `Play` to attach them all.
    events_.AddEventListener(eventType, eventClass, playStatus_ == PlayStatus::Play);
}

void TorvaneEngine::SetTimeOut(const EventObjectPtr& funcClass, double seconds)
{
    // Requests outside a run are dropped, so stopped code leaves no time-out behind to fire into
    // the next run.
    if (running_) {
        events_.SetTimeOut(funcClass, seconds);
    }
}

// ---------------------------------------------------------------- lights and fog

void TorvaneEngine::registerLight(const GameObjectPtr& light, const std::string& name, int id)
{
    lights_.addLight(name, id, light);
    // During a run a new light goes into the scene at once; outside one it is only recorded.
    if (running_) {
        AddToScene(light);
    }
}

GameObjectPtr TorvaneEngine::AddPointLight(const std::string& name, int id)
{
    GameObjectPtr light = services_.factory ? services_.factory->make("pointlight") : nullptr;
    if (light) {
        // Set before the light is registered, since registering may already put it into the scene.
        light->setNumber("ambient", 75);
        registerLight(light, name, id);
    }
    return light;
}

GameObjectPtr TorvaneEngine::AddDirectionalLight(const std::string& name, int id)
{
    GameObjectPtr light = services_.factory ? services_.factory->make("directionallight") : nullptr;
    if (light) {
        registerLight(light, name, id);
    }
    return light;
}

GameObjectPtr TorvaneEngine::AddFog(const std::string& name, int id)
{
    GameObjectPtr fog = services_.factory ? services_.factory->make("fog") : nullptr;
    if (fog) {
        fog->setNumber("minDistance", 0);
        fog->setNumber("maxDistance", 5000);
        lights_.addFog(name, id, fog);
    }
    return fog;
}

// ---------------------------------------------------------------- materials

GameObjectPtr TorvaneEngine::AddMaterial(int id)
{
    return materials_.add(id, services_.factory.get(), services_.xmlScript.get());
}

GameObjectPtr TorvaneEngine::GetMaterialByID(int id) const { return materials_.byId(id); }

GameObjectPtr TorvaneEngine::GetMaterialByName(const std::string& name) const { return materials_.byName(name); }

void TorvaneEngine::RemoveMaterial(const GameObjectPtr& material)
{
    if (!material) {
        return;
    }
    const std::string name = material->name();
    // Objects refer to a material by its name, so the users are found by comparing text. Clearing
    // the member breaks the link on each of them.
    for (const GameObjectPtr& object : registry_.objects()) {
        if (object->hasMember("texture") && object->textOf("texture") == name) {
            object->setText("texture", "");
        }
    }
}

void TorvaneEngine::MoveCamera(double x, double y, double z, double distance)
{
    const glm::dvec3 direction(x, y, z);
    const double length = glm::length(direction);
    // A zero or broken direction leaves the camera where it is.
    if (!services_.camera || !std::isfinite(length) || length == 0.0 || !std::isfinite(distance)) {
        return;
    }
    // Dividing by the length leaves only the direction, so the distance alone sets how far the
    // camera goes: (0, 0, 5) with a distance of 10 moves it by (0, 0, 10).
    services_.camera->moveLocal(direction / length, distance);
}

// ---------------------------------------------------------------- tweens, far distance, shadows

void TorvaneEngine::PlayAnimation(const GameObjectPtr& target, const std::string& property, double endValue,
                                  const std::string& transition, double seconds, int repeatCount,
                                  std::function<void()> onComplete, bool goBack)
{
    animationList_.PlayAnimation(target, property, endValue, transition, seconds, repeatCount, std::move(onComplete),
                                 goBack);
}

double TorvaneEngine::GetMaxDistance() const
{
    // Both corners start at the origin, so the box always includes it, even when all objects lie
    // to one side.
    glm::dvec3 min(0.0);
    glm::dvec3 max(0.0);
    for (const GameObjectPtr& object : registry_.objects()) {
        if (object->className() == "MySkyBox") {
            continue;
        }
        const auto extents = object->scaledExtents();
        if (!extents) {
            continue;
        }
        max = glm::max(max, extents->max);
        min = glm::min(min, extents->min);
    }
    // Adds the distances from the origin to both corners. A minimum of (-3000, -4000, 0) and a
    // maximum of (6000, 8000, 0) give 5000 + 10000 = 15000.
    const double distance = std::round(glm::length(min) + glm::length(max));
    // The result lies between 10000 and 100000. A broken extent would give NaN or infinity, and
    // NaN would pass through `std::clamp`, so a result that is not finite is replaced by the upper
    // bound first.
    return std::clamp(std::isfinite(distance) ? distance : 100000.0, 10000.0, 100000.0);
}

std::string TorvaneEngine::GetShadowType(const std::string& type, const GameObject* light) const
{
    std::string result = type;
    const auto shades = [](const std::string& t) { return !t.empty() && t != "None"; };
    // Support for an accelerometer stands for a mobile device. There a shadow becomes "Hard" or,
    // with the setting off, "None"; the second test then leaves "None" alone, so a light that is
    // not directional cannot bring the shadow back.
    if (accelerometer.isSupported() && shades(result)) {
        result = setup.enableShadowsOnMobile ? "Hard" : "None";
    }
    if (shades(result) && light && light->className() != "MyDirectionalLight") {
        result = "Hard";
    }
    return result;
}

// ---------------------------------------------------------------- script-facing members

bool TorvaneEngine::key(const std::string& name) const
{
    const auto code = MyKeyboard::code(name);
    if (!code) {
        return false;
    }
    // Looked up with `find`, so asking about a key adds no entry. A key that was never pressed and
    // a name without a code both read as not pressed.
    auto it = keys.find(*code);
    return it != keys.end() && it->second;
}

double TorvaneEngine::sin(double degrees) const { return std::sin(degrees * rad2an); }

double TorvaneEngine::cos(double degrees) const { return std::cos(degrees * rad2an); }

void TorvaneEngine::debug(const std::string& value) const { spdlog::debug("{}", value); }

std::string TorvaneEngine::GetProjectGuid() const
{
    return services_.xmlScript ? services_.xmlScript->projectGuid() : std::string();
}

void TorvaneEngine::SetMouseLock(bool locked)
{
    stage_.setMouseLock(locked);
    if (onSetMouseLock) {
        onSetMouseLock(locked);
    }
}

GameObjectPtr TorvaneEngine::factory(const std::string& name)
{
    if (!services_.factory) {
        return nullptr;
    }
    if (name == "charictar") {
        return factory("model");
    }
    if (name == "message") {
        // Made once and shared by later calls. It is not put into `runObjects_`, so a clean does
        // not drop it, and if the factory gave nothing the next call tries again.
        if (!message_) {
            message_ = services_.factory->make(name);
        }
        return message_;
    }
    GameObjectPtr object = services_.factory->make(name);
    if (object) {
        // Keeps the object alive until the next clean, even if the script never registers it or
        // drops its own reference.
        runObjects_.push_back(object);
        if (auto script = std::dynamic_pointer_cast<ScriptGameObject>(object)) {
            bridge_.adopt(script);
        } else if (auto* native = dynamic_cast<js::ScriptObject*>(object.get())) {
            // A C++ game object comes back from script as itself, not as a view of its wrapper.
            bridge_.adopt(native, object);
        }
    }
    return object;
}

// ---------------------------------------------------------------- host hooks and teardown

void TorvaneEngine::setHideBar(bool hide)
{
    hideBar_ = hide;
    if (hideBarFunc) {
        hideBarFunc(hide);
    }
}

bool TorvaneEngine::muteSound() const { return services_.mySound ? services_.mySound->muted() : muteSound_; }

void TorvaneEngine::setMuteSound(bool mute)
{
    muteSound_ = mute;
    // The host's function replaces the call to the sound service; it does not run beside it.
    if (muteSoundFunc) {
        muteSoundFunc(mute);
    } else if (services_.mySound) {
        services_.mySound->setMute(mute);
    }
    // The video's sound follows either way; the host's hook reaches only its own sounds.
    if (services_.videoplayer) {
        services_.videoplayer->setMasterVolume(mute ? 0.0 : 1.0);
    }
}

void TorvaneEngine::SetMobilePortrait(bool portrait)
{
    isMobilePortrait = portrait;
    if (setMobilePortraitFunc) {
        setMobilePortraitFunc(portrait);
    }
}

void TorvaneEngine::SetVsyncEnable(bool enable)
{
    vsyncEnable = enable;
    if (setVsyncEnableFunc) {
        setVsyncEnableFunc(enable);
    }
}

GameObjectPtr TorvaneEngine::ShowAlert(const std::string& title, const std::string& text, double width, double height,
                                       double x, double y)
{
    // NaN stands for "not given" and centres the alert: 300 wide in an overlay 1000 wide, it
    // starts at (1000 - 300) / 2 = 350. Each axis is decided on its own.
    if (std::isnan(x)) {
        x = (OverlayWidth - width) / 2;
    }
    if (std::isnan(y)) {
        y = (OverlayHeight - height) / 2;
    }
    if (!services_.dialogs) {
        spdlog::warn("{}: {}", title, text);
        return nullptr;
    }
    return services_.dialogs->showAlert(title, text, width, height, x, y);
}

GameObjectPtr TorvaneEngine::ShowLoginDialog(bool showDialog, DialogService::JoinCallback onOk,
                                             std::function<void()> onCancel)
{
    // Without a dialog, a player who still has to log in gets an alert, and neither callback is
    // called. When no login is needed, or the host has no dialog to show, `onOk` is called at once
    // with the user's name and an empty second argument.
    if (!showDialog && shouldLogIn()) {
        ShowAlert("Multi player", "Please login in order to connect to the multi player server", 1000, 300);
        return nullptr;
    }
    if (showDialog && services_.dialogs) {
        return services_.dialogs->showLoginDialog(std::move(onOk), std::move(onCancel));
    }
    if (showDialog) {
        spdlog::warn("no join dialog in this host: joining under the user name");
    }
    if (onOk) {
        onOk(userName(), std::nullopt);
    }
    return nullptr;
}

void TorvaneEngine::Dispose()
{
    // Rendering stops and the listener goes before anything is released, so no later frame can
    // draw with half of the services gone. The view and layers are released in the clean's
    // completion, because the clean itself still works on them.
    renderEnable = false;
    if (frameListener_ != 0) {
        stage_.removeListener(frameListener_);
        frameListener_ = 0;
    }
    Clean(ResetCamera::Yes, CleanCache::Yes, [this] {
        // The front set owns the layer scripts reach as `frontLayer1`.
        services_.frontLayer1 = nullptr;
        services_.overlayFrontLayers.reset();
        services_.overlayBackLayers.reset();
        services_.view.reset();
    });
}

std::uint32_t TorvaneEngine::backgroundColor() const
{
    // The surface's own colour is the answer when there is one; the stored copy serves a host
    // without a surface.
    return services_.renderSurface ? services_.renderSurface->clearColor() : backgroundColor_;
}

void TorvaneEngine::setBackgroundColor(std::uint32_t rgb)
{
    backgroundColor_ = rgb;
    if (services_.renderSurface) {
        services_.renderSurface->setClearColor(rgb);
    }
}

// ---------------------------------------------------------------- script surface

const js::ClassTable& TorvaneEngine::table() { return EngineClassTable::table(); }

void TorvaneEngine::installGlobals(js::Heap& heap) { EngineClassTable::installGlobals(heap); }

// ---------------------------------------------------------------- project document

IntelliSenseUtils& TorvaneEngine::intelliSense()
{
    if (!intelliSense_) {
        // Parsed on first use and kept as a member, since the helper on the next line is built
        // over the document. Later calls return the same helper.
        schemaDocument_ = IntelliSense::ParseSchema(schema_);
        intelliSense_ = std::make_unique<IntelliSenseUtils>(*schemaDocument_);
    }
    return *intelliSense_;
}

ProjectAttributes& TorvaneEngine::projectAttributes()
{
    if (!projectAttributes_) {
        projectAttributes_ = std::make_unique<ProjectAttributes>(intelliSense());
    }
    return *projectAttributes_;
}

void TorvaneEngine::SetNodeGuid(pugi::xml_node node) { projectAttributes().SetNodeGuid(node); }

void TorvaneEngine::AddEngineAttributes(pugi::xml_node root, bool resetCount)
{
    try {
        projectAttributes().AddEngineAttributes(root, resetCount);
    } catch (const std::exception& error) {
        // Only the trace is recorded here; the exception goes on to the caller, who decides how to
        // report it.
        stackTrace = error.what();
        throw;
    }
}

std::optional<std::string> TorvaneEngine::GetNodeById(double id) const
{
    // Scripts pass numbers as doubles, so the value must be finite and whole: 12 is looked up,
    // 12.5 is not. The bound of 2e9 keeps the cast within a 32-bit `int`, whose largest value is
    // 2147483647.
    if (!services_.xmlScript || !std::isfinite(id) || id != std::floor(id) || std::abs(id) > 2e9) {
        return std::nullopt;
    }
    return services_.xmlScript->nodeXml(static_cast<int>(id));
}

void TorvaneEngine::CreationComplete(const js::Value& codeBlocks, const js::Value& blockNum,
                                     const js::Value& codeBlocksByGuid)
{
    // When `runProgram` accepts the blocks, `OnRunComplete` tells the host later. Otherwise the
    // host is told right below, so it hears of the end by one path or the other.
    if (!codeBlocks.isNullish() && services_.codeRunner &&
        services_.codeRunner->runProgram(codeBlocks, blockNum, codeBlocksByGuid, GetCurrentLevelName(),
                                         [this] { OnRunComplete(); })) {
        return;
    }
    if (onCreationComplete) {
        onCreationComplete();
    }
}

void TorvaneEngine::OnRunComplete()
{
    if (services_.cameraObject) {
        services_.cameraObject->callIfPresent(Operation::Init);
    }
    const std::string level = GetCurrentLevelName().value_or("scene");
    // Everything else waits in the level's completion, which is also called when this level is
    // already the current one. Initialising therefore happens after the level's code has run.
    SetLevel(
        level,
        [this] {
            // Materials first: objects take their surfaces from the records when they initialise.
            for (const auto& entry : std::map<int, GameObjectPtr>(materials_.list())) {
                entry.second->callIfPresent(Operation::Init);
            }
            for (const GameObjectPtr& object : registry_.objects()) {
                object->call(Operation::Init);
            }
            for (const GameObjectPtr& light : lights_.namedLights()) {
                light->callIfPresent(Operation::Init);
            }
            // Play starts after materials, objects and lights are initialised, and only if a run
            // was wanted; a document reloaded by `Stop` stays still.
            if (running_ || playStatus_ == PlayStatus::Running) {
                Play();
            }
            if (onCreationComplete) {
                onCreationComplete();
            }
        },
        ShowLoading::No);
}

void TorvaneEngine::InitModelTextures(const std::string& textureName)
{
    for (const GameObjectPtr& object : registry_.objects()) {
        // Meshes name their material in `texture`; other users keep it in `textureName`.
        const char* member = object->hasMember("textureName") ? "textureName" : "texture";
        // Users are matched by the texture's name and pick it up by running `Init` again; objects
        // with neither member are passed over.
        if (object->hasMember(member) && object->textOf(member) == textureName) {
            object->callIfPresent(Operation::Init);
        }
    }
}

void TorvaneEngine::InitObjectTypes()
{
    // An engine made without a schema (a bare host, a test) has no object commands.
    if (schema_.empty()) {
        return;
    }
    // Prototypes come straight from the factory: they belong to no run and `Clean` keeps them.
    objectTypes_.InitObjectTypes(intelliSense(), [this](const std::string& name) -> GameObjectPtr {
        if (!services_.factory) {
            return nullptr;
        }
        return services_.factory->make(name == "charictar" ? "model" : name);
    });
}

// ---------------------------------------------------------------- assets

void TorvaneEngine::SetAssetRoot(const std::filesystem::path& folder)
{
    assetRoot_ = folder;
    // The folder is stored in any case and passed on if the cache exists. A cache made later takes
    // it in `assetCache`, so the root may be set before or after first use; the limits work the
    // same way.
    if (assetCache_) {
        assetCache_->urls().setFileRoot(folder);
    }
}

void TorvaneEngine::SetLimits(const app::Limits& limits)
{
    limits_ = limits;
    if (assetCache_) {
        assetCache_->applyLimits(limits);
    }
}

AssetCache& TorvaneEngine::assetCache()
{
    if (!assetCache_) {
        assetCache_ = std::make_unique<AssetCache>(stage_, assetRoot_);
        assetCache_->applyLimits(limits_);
    }
    return *assetCache_;
}

AssetLoading& TorvaneEngine::assetLoading()
{
    // Built on first use and wired to the services present at that moment. The loading bar is read
    // only here, so a code runner that should supply it has to be in place before the first load.
    if (!assetLoading_) {
        assetLoading_ = std::make_unique<AssetLoading>(stage_, assetCache());
        assetLoading_->onError = [this](const std::string& message) { reportError(message, false); };
        // The block runner's loading screen is the bar the assets move first.
        if (services_.codeRunner) {
            assetLoading_->loadingBar = services_.codeRunner->loadingBar();
        }
        assetLoading_->loadSound = [this](const std::string& file, const std::string& name,
                                          std::function<void()> done) {
            // Without a sound service the entry counts as done, so the whole load does not wait
            // for a sound that nobody will fetch.
            if (!services_.mySound) return done();
            services_.mySound->loadSound(file, name, std::move(done));
        };
        assetLoading_->connectAdverts = [this](const std::string& apiId, const std::string& apiKey) {
            if (services_.ads) services_.ads->NGConnect(apiId, apiKey);
        };
        assetLoading_->resolveVideo = [this](const std::string& link, std::function<void()> done) {
            if (!services_.videoplayer) return done();
            // The resolved address is ignored here; the loader only needs to know that resolving
            // has ended.
            services_.videoplayer->ResolveVideoUrl(link, [done](const std::string&, const auto&) { done(); });
        };
    }
    return *assetLoading_;
}

void TorvaneEngine::LoadAssets(const pugi::xml_node& description, std::function<void()> onComplete,
                               double idleTimeoutMs, bool updateLoading)
{
    assetLoading().LoadAssets(description, std::move(onComplete), idleTimeoutMs, updateLoading);
}

}  // namespace torvane
