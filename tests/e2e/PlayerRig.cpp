#include "e2e/PlayerRig.hpp"

#include <cstdlib>
#include <stdexcept>
#include <variant>

#include "ProjectPacker.hpp"
#include "overlay/OnScreenControls.hpp"
#include "script/EvalBytecode.hpp"
#include "shell/PackageProgram.hpp"
#include "shell/PlayerServices.hpp"

namespace torvane::e2e {

std::filesystem::path PlayerRig::packExample(const std::string& name, const std::filesystem::path& out)
{
    std::filesystem::remove_all(out);
    const auto result = ProjectPacker::pack(std::filesystem::path(TORVANE_EXAMPLES) / name / "project.xml", out);
    if (!result.problems.empty()) throw std::runtime_error("packing " + name + ": " + result.problems.front());
    return out;
}

PlayerRig::PlayerRig(std::filesystem::path gameDir) : loop_(clock_), gameDir_(std::move(gameDir))
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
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
    parts.services = [this] {
        PlayerServices::Overlay overlay;
        auto services = PlayerServices::make(loop_, *engineStage_, device_.get(),
                                             display2d::ViewRect{0, 0, stage_->width(), stage_->height()},
                                             loading_.get(), &overlay);
        frontLayer2_ = overlay.frontLayer2;
        frontLayer3_ = overlay.frontLayer3;
        overlaySets_[0] = overlay.back;
        overlaySets_[1] = overlay.front;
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
    };
    parts.addControls = [this](TorvaneEngine& engine) {
        if (frontLayer2_ && apk_ && apk_->program()) {
            controls_ = OnScreenControls::AddControls(apk_->program()->xmlScript().xml(), *frontLayer2_, &engine);
        }
    };
    parts.loadAssets = [this](TorvaneEngine& engine, pugi::xml_node description, double idleTimeoutMs,
                              std::function<void()> done) {
        engine.SetAssetRoot(gameDir_);
        engine.LoadAssets(description, std::move(done), idleTimeoutMs, true);
    };
    parts.checkProgram = [](codec::ByteView data) { EvalBytecode::unwrap(data); };
    parts.runProgram = [this](TorvaneEngine&, codec::ByteView data) {
        ++programRuns_;
        eval_->LoadBytes(data);
        eval_->run();
    };
    apk_ = std::make_unique<PlintorApk>(*host_, *engineStage_, *loading_, std::move(parts));
    // Input as the player routes it: keys to the engine, touches and the mouse to the overlay.
    stage_->input().on<app::KeyEvent>([this](const app::KeyEvent& key) {
        TorvaneEngine* engine = apk_->engine();
        if (!engine) return;
        if (key.down) engine->OnKeyDown(key.keyCode);
        else engine->OnKeyUp(key.keyCode);
    });
    stage_->input().addListener([this](const app::InputEvent& event) {
        const bool pointer = std::holds_alternative<app::TouchEvent>(event) ||
                             std::holds_alternative<app::PointerButtonEvent>(event) ||
                             std::holds_alternative<app::PointerMotionEvent>(event);
        if (!pointer) return;
        for (OverlayLayers* sets : {overlaySets_[1], overlaySets_[0]}) {
            if (sets) sets->handleInput(event);
        }
    });
    loop_.setUncaughtErrorHandler([this](std::exception_ptr error) { apk_->OnUncaughtError(error); });
    // The loading screen covers every frame while it shows, as in the player.
    loop_.addFrameListener([this] {
        if (!apk_->engine() || !apk_->engine()->services().view) {
            device_->resetViewport();
            device_->clearRgb(apk_->engine() ? apk_->engine()->backgroundColor() : stage_->backgroundColor());
        }
        device_->resetViewport();
        loadingScreen_->draw(*device_);
    });
}

PlayerRig::~PlayerRig()
{
    apk_.reset();
}

void PlayerRig::frame()
{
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

void PlayerRig::deliver(const app::InputEvent& event)
{
    stage_->input().deliver(event);
}

raster::Picture PlayerRig::capture() const
{
    return device_->readBackBuffer();
}

}  // namespace torvane::e2e
