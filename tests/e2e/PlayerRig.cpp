/*
 * Wires stage, device, script heap, loading screen and shell together in one process and drives
 * them by hand. The shell calls back through the `Parts` lambdas to build services, place the
 * overlay, load assets and run the program; the services callback fills the raw layer and view
 * pointers that the others use. Each step of time goes through the loop, and a frame, whether
 * drawn by the engine or by the rig's own listener, passes through `finishFrame` before its
 * present, which is where captures are taken.
 */
#include "e2e/PlayerRig.hpp"

#include <cstdlib>
#include <stdexcept>

#include "ProjectPacker.hpp"
#include "overlay/OnScreenControls.hpp"
#include "shell/PackageProgram.hpp"
#include "shell/DeviceSurface.hpp"
#include "shell/PlayerServices.hpp"
#include "scene/SceneView.hpp"

namespace torvane::e2e {

std::filesystem::path PlayerRig::packExample(const std::string& name, const std::filesystem::path& out)
{
    return pack(std::filesystem::path(TORVANE_EXAMPLES) / name / "project.xml", out);
}

// Deletes whatever `out` held before packing, and reports only the first problem in the exception.
std::filesystem::path PlayerRig::pack(const std::filesystem::path& projectXml, const std::filesystem::path& out)
{
    std::filesystem::remove_all(out);
    const auto result = ProjectPacker::pack(projectXml, out);
    if (!result.problems.empty())
        throw std::runtime_error("packing " + projectXml.string() + ": " + result.problems.front());
    return out;
}

PlayerRig::PlayerRig(std::filesystem::path gameDir, js::HeapLimits limits)
    : loop_(clock_), heap_(std::move(limits)), gameDir_(std::move(gameDir))
{
    // SDL picks its video driver when video starts, so this has to precede the creation of the
    // stage.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    loop_.setWorkers(&workers_);
    stage_ = app::Stage::create({});
    stage_->attach(loop_);
    device_ = std::make_unique<gfx::Device>(*stage_);
    engineStage_ = std::make_unique<LoopStage>(loop_, stage_.get());
    host_ = std::make_unique<DesktopHost>(*stage_, loop_, gameDir_);
    loadingScreen_ = std::make_unique<SimplePlayerLoading>(*engineStage_, 2);
    loadingScreen_->setStageSize(stage_->width(), stage_->height());
    loading_ = std::make_unique<PlayerLoadingScreen>(*loadingScreen_);
    TorvaneEngine::installGlobals(heap_);
    eval_ = std::make_unique<Eval>(heap_);

    PlintorApk::Parts parts;
    // Until this has run, the layer and view pointers are null, hence the checks in the callbacks
    // below.
    parts.services = [this] {
        PlayerServices::Overlay overlay;
        PlayerServices::Drawing drawing;
        PlayerServices::Pointers pointers;
        auto services = PlayerServices::make(loop_, *engineStage_, device_.get(),
                                             display2d::ViewRect{0, 0, stage_->width(), stage_->height()},
                                             loading_.get(), &overlay, &drawing, &pointers);
        frontLayer2_ = overlay.frontLayer2;
        frontLayer3_ = overlay.frontLayer3;
        overlaySets_[0] = overlay.back;
        overlaySets_[1] = overlay.front;
        sceneView_ = drawing.view;
        // Frames the engine draws get the loading screen and the capture through this hook, just
        // before the surface presents.
        drawing.surface->beforePresent = [this] { finishFrame(); };
        router_.setOverlay({overlay.frontLayer3, overlay.frontLayer2, overlay.frontLayer1}, {overlay.backLayer1});
        router_.setView(&sceneView_->view());
        router_.setPointerChannels(pointers.stage, pointers.view);
        return services;
    };
    parts.cleanDialogLayer = [this] {
        if (frontLayer3_) frontLayer3_->Clean(true);
    };
    parts.placeOverlay = [this](const PlintorApk::Layout& layout) {
        for (OverlayLayers* sets : overlaySets_) {
            if (!sets) continue;
            sets->Resize(layout.overlayWidth, layout.overlayHeight);
            sets->setViewport({layout.view.x, layout.view.y, layout.view.width, layout.view.height});
        }
        if (sceneView_) {
            const ViewRect& r = layout.view;
            sceneView_->setRect({static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                 static_cast<float>(r.height)});
        }
    };
    parts.addControls = [this](TorvaneEngine& engine) {
        // The controls are built from the program's own XML, so without a loaded program
        // `controls_` keeps its previous content.
        if (frontLayer2_ && apk_ && apk_->program()) {
            controls_ = OnScreenControls::AddControls(apk_->program()->xmlScript().xml(), *frontLayer2_, &engine);
        }
    };
    parts.loadAssets = [this](TorvaneEngine& engine, pugi::xml_node description, double idleTimeoutMs, bool driveBar,
                              std::function<void()> done) {
        engine.SetAssetRoot(gameDir_);
        engine.LoadAssets(description, std::move(done), idleTimeoutMs, driveBar);
    };
    parts.loadProgram = [this](codec::ByteView data) { return eval_->LoadProgram(data); };
    parts.runProgram = [this](TorvaneEngine&, std::string_view programText) {
        // Counted before the run, so a program that throws is counted as well.
        ++programRuns_;
        eval_->run(programText);
    };
    // The shell is made before the handlers below are installed, because they dereference `apk_`
    // without a check.
    apk_ = std::make_unique<PlintorApk>(*host_, *engineStage_, *loading_, std::move(parts));
    heap_.setLimitHandler([this](const std::string& message) { apk_->OnScriptLimit(message); });
    router_.onBack = [this] { apk_->HandleBack(); };
    // A key's release answers false without reaching the shell.
    router_.onKey = [this](const app::KeyEvent& key) { return key.down && apk_->HandleKey(key.keyCode); };
    stage_->input().addListener([this](const app::InputEvent& event) { router_.handle(event); });
    loop_.setUncaughtErrorHandler([this](std::exception_ptr error) { apk_->OnUncaughtError(error); });
    // As in the player: the engine's frames finish through its surface's present; the frames
    // it skips are the clear colour and the loading screen.
    loop_.addFrameListener([this] {
        TorvaneEngine* engine = apk_->engine();
        // Decides who finishes this frame. While the engine is still starting, has rendering
        // turned off, has no view or is running code, the listener clears and presents instead.
        // This has to match the engine's own decision: otherwise a frame would be finished twice,
        // or not at all, and `presented_` would be wrong.
        const bool engineDraws = engine && engine->startupFinished() && engine->renderEnable &&
                                 engine->services().view && !engine->isCodeRunning();
        if (engineDraws) return;
        device_->resetViewport();
        device_->clearRgb(engine ? engine->backgroundColor() : stage_->backgroundColor());
        finishFrame();
        device_->present();
    });
}

void PlayerRig::finishFrame()
{
    ++presented_;
    // The scene may have left a smaller viewport behind; the loading screen is drawn over the
    // whole stage.
    device_->resetViewport();
    loadingScreen_->draw(*device_);
    // The back buffer is read before the swap, after which its content is undefined.
    if (captureNext_) {
        captured_ = device_->readBackBuffer();
        captureNext_ = false;
    }
}

// The shell goes first, while everything its callbacks reach still exists. Left to member order,
// `router_` and `controls_`, declared after `apk_`, would be destroyed before it.
PlayerRig::~PlayerRig() { apk_.reset(); }

void PlayerRig::frame()
{
    // The clock moves by 1000/60 ms, about 16.67, so 60 calls make one second of game time. Timers
    // that fall due run before the frame listeners, which therefore see their effects in the same
    // frame.
    loop_.advance(kFrameMs);
    loop_.runDue();
    loop_.dispatchFrame();
}

void PlayerRig::advanceTime(double ms)
{
    loop_.advance(ms);
    loop_.runDue();
}

void PlayerRig::frames(int count)
{
    for (int i = 0; i < count; ++i) frame();
}

void PlayerRig::deliver(const app::InputEvent& event) { stage_->input().deliver(event); }

raster::Picture PlayerRig::captureFrame()
{
    captureNext_ = true;
    frame();
    // Normally `finishFrame` has cleared the flag already; if the frame was never finished, this
    // keeps a later one from being read back unasked.
    captureNext_ = false;
    return std::move(captured_);
}

}  // namespace torvane::e2e
