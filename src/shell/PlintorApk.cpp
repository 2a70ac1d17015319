/*
 * Drives a player from an empty stage to a running game, then handles resizes, errors, alerts and
 * leaving. Init waits for a frame on which the stage has a size; Setup creates the engine, whose
 * completion callback installs the hooks and requests the package. LoadProjectBin installs it and
 * starts an engine update, which comes back through rebuild to load the assets and run the
 * program. The flag playing_ ties these steps together: an error clears it, and a first load still
 * under way then stops. Alerts live in vectors matched by index, and their entries stay after
 * closing.
 */
#include "shell/PlintorApk.hpp"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/IntelliSense.hpp"
#include "engine/ProjectPackage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/Utils.hpp"
#include "overlay/AppAlert.hpp"
#include "overlay/OverlayLayers.hpp"
#include "shell/LoadingScreen.hpp"
#include "shell/PackageProgram.hpp"

namespace torvane {
namespace {

// To the nearest integer, halves upward.
int R(double x) { return static_cast<int>(std::floor(x + 0.5)); }

// Only direct children count, and the tag matches in whatever case it is written. A level without
// a name attribute still adds an empty name, so the number and order of levels are kept.
std::vector<std::string> levelNames(pugi::xml_node description)
{
    std::vector<std::string> names;
    for (pugi::xml_node child : description.children()) {
        if (IntelliSenseUtils::ToLower(child.name()) == "level") {
            names.emplace_back(child.attribute("name").value());
        }
    }
    return names;
}

// The shell's prompts open on the engine's top front layer.
OverlayLayer* dialogLayer(TorvaneEngine& engine)
{
    auto* front = dynamic_cast<OverlayLayers*>(engine.services().overlayFrontLayers.get());
    return front ? front->layer("frontLayer3") : nullptr;
}

}  // namespace

// The view takes the full width first and shrinks only if its height does not fit. A stage of 1600
// x 1000 gives 1600 x 900 at (0, 50); 2000 x 900 would need a height of 1125, so both sides scale
// by 0.8 to 1600 x 900 at (200, 0).
PlintorApk::Layout PlintorApk::SetSize(double W, double H, bool keep, double D)
{
    Layout layout;
    layout.overlayWidth = R(D);
    layout.overlayHeight = R(D * ratio);
    double viewWidth = W;
    double viewHeight = H;
    if (keep) {
        viewHeight = W * ratio;
        if (viewHeight > H) {
            const double scale = H / viewHeight;
            viewWidth *= scale;
            viewHeight *= scale;
        }
    }
    layout.view.width = R(viewWidth);
    layout.view.height = R(viewHeight);
    layout.view.x = R((W - layout.view.width) / 2);
    layout.view.y = R((H - layout.view.height) / 2);
    return layout;
}

PlintorApk::PlintorApk(ShellHost& host, Stage& stage, LoadingScreen& loading, Parts parts)
    : host_(host), stage_(stage), loading_(loading), parts_(std::move(parts))
{}

PlintorApk::~PlintorApk()
{
    // The layer pointer is static, so it is cleared only while it still points at this engine's
    // own layer.
    if (engine_ && AppDialog::layer == dialogLayer(*engine_)) {
        AppDialog::layer = nullptr;
    }
    if (frameListener_ != 0) {
        stage_.removeListener(frameListener_);
    }
}

// ---------------------------------------------------------------- start-up

void PlintorApk::initFailed(const std::string& where, const std::exception& error)
{
    OnError(where + "\r\n" + Utils::ErrorMessageFormat(error.what()), true);
}

void PlintorApk::Init()
{
    try {
        loading_.Show(1, 0);
        playing_ = false;
        frameListener_ = stage_.addListener("enterFrame", [this] { TempLoop(); });
    } catch (const std::exception& error) {
        initFailed("Error while initialzing.", error);
    }
}

void PlintorApk::TempLoop()
{
    // Until the host reports a size above zero on both axes, the listener stays and tries again on
    // the next frame.
    if (engine_ || host_.stageWidth() <= 0 || host_.stageHeight() <= 0) {
        return;
    }
    // Removed before Setup so that a throwing set-up is not tried again on the following frames.
    stage_.removeListener(frameListener_);
    frameListener_ = 0;
    try {
        Setup();
    } catch (const std::exception& error) {
        initFailed("Error while initialzing.", error);
    }
}

void PlintorApk::Setup()
{
    EngineServices services = parts_.services ? parts_.services() : EngineServices{};
    auto program = std::make_unique<PackageProgram>(
        [this] { return engine_.get(); },
        // Whether the game then plays is the engine's to decide from its own state.
        [this](bool, std::function<void()> onComplete) { rebuild(std::move(onComplete)); });
    program_ = program.get();
    services.xmlScript = std::move(program);
    engine_ = std::make_unique<TorvaneEngine>(
        stage_, std::string(IntelliSense::SchemaClass()), [this] { InitEngineComplete(); },
        [this](const std::string& message, bool force) { OnError(message, force); }, std::move(services));
    engine_->editAllowed = false;
    // The stage's GPU context exists as soon as the stage does.
    engine_->OnContextCreated();
}

void PlintorApk::InitEngineComplete()
{
    try {
        TorvaneEngine& engine = *engine_;
        engine.setMobilePortraitFunc = [this](bool portrait) { host_.setPortrait(portrait); };
        AppDialog::layer = dialogLayer(engine);
        host_.setStageColor(0);
        engine.setBackgroundColor(0);
        engine.onErrorFunc = [this](const std::string& message, bool force) { OnError(message, force); };
        engine.isMobileDevice = true;
        engine.EnableEdit(false);
        engine.setVsyncEnableFunc = [this](bool enabled) { host_.setVsync(enabled); };
        engine.onCreationComplete = [this] { OnCreationComplete(); };
        engine.Play();
        OnResize();
        host_.setVsync(false);
        LoadProject();
    } catch (const std::exception& error) {
        initFailed("Error while initialzing.", error);
    }
}

// ---------------------------------------------------------------- package

void PlintorApk::LoadProject()
{
    loading_.Show(1, 0);
    engine_->setBackgroundColor(loadingClearColor);
    playing_ = true;
    host_.loadFile(ProjectPackage::fileName, [this](std::optional<codec::Bytes> bytes, const std::string& error) {
        if (!bytes) {
            OnError("Error while loading: " + error);
            return;
        }
        LoadProjectBin(std::move(bytes));
    });
}

void PlintorApk::LoadProjectBin(std::optional<codec::Bytes> bytes)
{
    if (!bytes || bytes->empty()) {
        OnError("Error while loading");
        return;
    }
    ProjectPackage package;
    std::string programText;
    // Reading and compiling both finish before anything is installed, so a failure here leaves the
    // held document and program text as they were.
    try {
        package = ProjectPackage::read(*bytes);
        programText = parts_.loadProgram ? parts_.loadProgram(package.data)
                                         : std::string(package.data.begin(), package.data.end());
    } catch (const std::exception& error) {
        // A package that cannot be read takes the uncaught road: nothing of it is loaded.
        OnError(Utils::ErrorMessageFormat(error.what()));
        return;
    }
    if (!engine_ || !program_) {
        return;
    }
    // The store is opened at this point because the assets that carry its guid move away in the
    // next step.
    if (parts_.openStore) {
        engine_->services().localStore = parts_.openStore(package.assets->document_element().attribute("guid").value());
    }
    program_->install(std::move(package.assets), std::move(programText));
    // Set just before the update, so that the rebuild it leads to counts as the first load.
    firstLoad_ = true;
    // Running, then a clean with camera reset and caches cleared, then `rebuild`.
    engine_->UpdateScript(ResetCamera::Yes, Running::Yes, CleanCache::Yes);
}

void PlintorApk::rebuild(std::function<void()> onComplete)
{
    // Only the first load waits on `playing`: after an error nothing in the shell starts the
    // game, while the engine's own roads (restart, a stop) rebuild it as the package gives it.
    const bool gated = std::exchange(firstLoad_, false);
    if ((gated && !playing_) || !engine_ || !program_ || !program_->installed()) {
        return;
    }
    if (parts_.addControls) {
        parts_.addControls(*engine_);
    }
    // Assets may take a while, so playing_ is looked at again: an error raised meanwhile has
    // cleared it, and the program must not start behind the alert.
    auto done = [this, gated, onComplete = std::move(onComplete)]() mutable {
        if (gated && !playing_) {
            return;
        }
        runPackage(std::move(onComplete));
    };
    if (parts_.loadAssets) {
        // The first load always moves the bar; a rebuild only when it cleaned the caches.
        const bool driveBar = gated || engine_->updateCleansCache();
        parts_.loadAssets(*engine_, program_->xmlScript().xml(), gated ? assetIdleTimeoutMs : rebuildIdleTimeoutMs,
                          driveBar, std::move(done));
    } else {
        stage_.setTimeout(0, std::move(done));
    }
}

// onComplete runs only after the program has run without throwing. A standard exception stops here
// and goes to the engine's error hook, which InitEngineComplete points at OnError.
void PlintorApk::runPackage(std::function<void()> onComplete)
{
    try {
        engine_->SeedLevels(levelNames(program_->xmlScript().xml()));
        if (parts_.runProgram) {
            parts_.runProgram(*engine_, program_->programText());
        } else {
            // Without a program runner the game is an empty one: its run completes at once.
            engine_->OnRunComplete();
        }
        if (onComplete) {
            onComplete();
        }
    } catch (const std::exception& error) {
        loading_.Hide();
        if (engine_->onErrorFunc) {
            engine_->onErrorFunc(error.what(), false);
        }
    }
}

void PlintorApk::OnCreationComplete()
{
    try {
        host_.setStageColor(0);
        engine_->onCreationComplete = [this] { OnEngineCreationComplete(); };
        OnEngineCreationComplete();
    } catch (const std::exception& error) {
        initFailed("Error while initialzing (OnCreationComplete).", error);
    }
}

void PlintorApk::OnEngineCreationComplete()
{
    // This must come before OnResize, which draws the view only when rendering is enabled; a view
    // with a surface is then drawn once before the loading screen goes.
    engine_->renderEnable = true;
    OnResize();
    loading_.Hide();
}

// ---------------------------------------------------------------- resize

void PlintorApk::OnResize()
{
    if (!engine_) {
        return;
    }
    try {
        const Layout layout = SetSize(host_.stageWidth(), host_.stageHeight(), engine_->keepAspectRatio);
        host_.placeView(layout.view);
        if (parts_.placeOverlay) {
            parts_.placeOverlay(layout);
        }
        ViewRenderer* view = engine_->services().view.get();
        if (view && view->hasSurface() && engine_->renderEnable) {
            view->render();
        }
    } catch (const std::exception& error) {
        if (engine_->playStatus() != PlayStatus::Stop) {
            engine_->Stop(ResetCamera::Yes, EditMode::No);
        }
        OnError(std::string("Error while resize: ") + error.what());
    }
}

// ---------------------------------------------------------------- errors and alerts

void PlintorApk::OnUncaughtError(std::exception_ptr error)
{
    try {
        // Rethrowing gives access to the type and text; the pointer must not be null, which
        // rethrow_exception does not allow.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        OnError(Utils::ErrorMessageFormat(e.what()));
    } catch (...) {
        OnError("Unknown error");
    }
}

void PlintorApk::OnError(const std::string& message, bool force)
{
    loading_.Hide();
    // errorShow_ stays set until the error alert is answered, and unforced errors in between are
    // only logged. Start-up failures pass force, so they are shown regardless.
    if (errorShow_ && !force) {
        spdlog::debug("error dropped while the alert is open: {}", message);
        return;
    }
    errorShow_ = true;
    if (engine_) {
        engine_->Clean(ResetCamera::Yes, CleanCache::Yes);
        if (parts_.cleanDialogLayer) {
            parts_.cleanDialogLayer();
        }
        playing_ = false;
        loading_.Hide();
    }
    // With no game loaded there is nothing left to show: Ok leaves the player.
    showAlert("Error", Utils::ErrorMessageFormat(message), 700, 400, [this] {
        if (!program_ || !program_->installed()) Exit();
    });
}

void PlintorApk::OnScriptLimit(const std::string& message)
{
    stage_.setTimeout(0, [this, message] { OnError(message); });
}

// alerts_ and alertOk_ gain one entry per alert, and the index taken here stays right because
// entries are not removed. With a dialog layer the dialog answers the alert; without one it waits
// for CloseAlert, with a playing game paused until then.
void PlintorApk::showAlert(const std::string& title, const std::string& text, double width, double height,
                           std::function<void()> onOk)
{
    spdlog::warn("alert \"{}\": {}", title, text);
    const std::size_t index = alerts_.size();
    alerts_.push_back(Alert{title, text, true});
    if (engine_ && AppDialog::layer) {
        // The dialog holds and resumes the game itself; its buttons end the alert here first.
        const auto finish = [this, index](bool ok) {
            alerts_[index].open = false;
            if (alerts_[index].title == "Error") {
                errorShow_ = false;
            }
            // Moved out first: the handler may show another alert, which can grow the vector and
            // relocate the function being run.
            auto run = std::move(alertOk_[index]);
            if (ok && run) {
                run();
            }
        };
        alertOk_.push_back(std::move(onOk));
        // Alerts shown before there was a layer have no dialog, so the gap is filled with nulls:
        // with index 2 and an empty list, entries 0 and 1 stay null.
        alertDialogs_.resize(index + 1);
        alertDialogs_[index] = AppAlert::show(
            title, text, width, height, [finish] { finish(true); }, [finish] { finish(false); }, engine_.get());
        return;
    }
    if (engine_ && engine_->playStatus() == PlayStatus::Play) {
        // An open alert holds the game; closing it plays again.
        engine_->Pause();
        // Set only when an alert did the pausing, so a game that was already paused is not resumed
        // by closing it.
        pausedByAlert_ = true;
    }
    alertOk_.push_back(std::move(onOk));
}

void PlintorApk::CloseAlert(bool ok)
{
    // Testing before the decrement keeps the unsigned index from wrapping: with three alerts it
    // visits 2, 1, 0, so the newest open one is answered.
    for (std::size_t i = alerts_.size(); i-- > 0;) {
        if (!alerts_[i].open) {
            continue;
        }
        if (i < alertDialogs_.size() && alertDialogs_[i]) {
            // The copy keeps the dialog alive while its handler runs; the callbacks given to it in
            // showAlert do the closing.
            const auto dialog = alertDialogs_[i];
            ok ? dialog->OnOk() : dialog->OnCancel();
            return;
        }
        alerts_[i].open = false;
        if (alerts_[i].title == "Error") {
            errorShow_ = false;
        }
        auto onOk = std::move(alertOk_[i]);
        // The game resumes before the Ok handler runs, and only if it is still paused, as its
        // state may have changed since the alert opened.
        if (pausedByAlert_ && engine_ && engine_->playStatus() == PlayStatus::Pause) {
            pausedByAlert_ = false;
            engine_->Play();
        }
        if (ok && onOk) {
            onOk();
        }
        return;
    }
}

const PlintorApk::Alert* PlintorApk::openAlert() const
{
    for (std::size_t i = alerts_.size(); i-- > 0;) {
        if (alerts_[i].open) return &alerts_[i];
    }
    return nullptr;
}

bool PlintorApk::HandleKey(int keyCode)
{
    if (keyCode != kEnterKey || !openAlert()) return false;
    CloseAlert(true);
    return true;
}

bool PlintorApk::errorShown() const
{
    // Closed alerts count too, unlike errorShow_, which drops back when the alert is answered.
    for (const Alert& alert : alerts_) {
        if (alert.title == "Error") {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- back key and exit

void PlintorApk::HandleBack()
{
    if (loading_.visible()) {
        Exit();
        return;
    }
    // The back key again answers the open exit question with Cancel: one question at a time.
    if (const Alert* top = openAlert(); top && top->title == "Exit") {
        CloseAlert(false);
        return;
    }
    // The title is also the key: the check above recognises the open question by the text "Exit".
    showAlert("Exit", "Are you sure do you want to exit?", 600, 300, [this] { Exit(); });
}

void PlintorApk::Exit()
{
    if (onExiting && onExiting()) {
        return;
    }
    host_.exit();
}

// ---------------------------------------------------------------- host operations

void PlintorApk::Play()
{
    if (!engine_) {
        return;
    }
    const PlayStatus status = engine_->playStatus();
    if (status == PlayStatus::Play || status == PlayStatus::Running) {
        return;
    }
    // A paused game resumes without the loading screen; a start from another state shows it at
    // once, ahead of the delayed Run.
    if (status != PlayStatus::Pause) {
        loading_.Show(1, 0);
    }
    stage_.setTimeout(hostDelayMs, [this] {
        if (engine_) {
            engine_->Run();
        }
    });
}

void PlintorApk::Stop(bool force)
{
    // Stopping a stopped engine is skipped unless forced. The loading screen shown next is taken
    // down later, by OnEngineCreationComplete or on the error road.
    if (!engine_ || (engine_->playStatus() == PlayStatus::Stop && !force)) {
        return;
    }
    loading_.Show(1, 0);
    engine_->Stop(ResetCamera::Yes, EditMode::No);
}

void PlintorApk::Pause()
{
    if (engine_) {
        engine_->Pause();
    }
}

}  // namespace torvane
