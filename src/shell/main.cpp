// torvane-player: opens the stage (a window, or the offscreen stage with --headless), brings the
// player shell up on it and plays the game folder's bin.dat. It exits with 1 when an error
// alert was shown, and says at the end which play state the game reached.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/LoopStage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/Limits.hpp"
#include "platform/app/LocalStore.hpp"
#include "platform/app/Log.hpp"
#include "platform/app/Stage.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/app/SteadyClock.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/js/Heap.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "script/Eval.hpp"
#include "shell/DesktopHost.hpp"
#include "shell/PackageProgram.hpp"
#include "shell/PlintorApk.hpp"
#include "shell/PlayerServices.hpp"
#include "online/MyVideoPlayer.hpp"
#include "overlay/OnScreenControls.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/SimplePlayerLoading.hpp"
#include "shell/PlayerLoadingScreen.hpp"
#include "scene/SceneView.hpp"
#include "shell/DeviceSurface.hpp"
#include "shell/InputRouter.hpp"
#include "shell/InputTimeline.hpp"
#include "platform/ui/TextInput.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kFullScreenKey = 122;  // F11

constexpr const char* kUsage =
    "usage: torvane-player [--headless] [--frames N] [--capture FILE.png] [--input FILE]\n"
    "                      [--script-time-limit SECONDS] [--script-memory-limit MIB] GAME_DIR";

constexpr const char* kHelp =
    "Plays the game in GAME_DIR: its bin.dat (made by torvane-pack) and the textures, models and\n"
    "sounds folders beside it.\n"
    "\n"
    "  --headless        render offscreen instead of in a window\n"
    "  --frames N        quit after N frames (frames are paced at the game's frame rate)\n"
    "  --capture FILE    write the last frame as a PNG, and the frames of the timeline's capture\n"
    "                    lines beside it as FILE-FRAME.png (last-40.png for last.png)\n"
    "  --input FILE      play the input timeline in FILE: lines FRAME touch down|move|up FINGER X Y,\n"
    "                    FRAME key down|up NAME, FRAME text TEXT, FRAME tilt X Y Z, FRAME back,\n"
    "                    FRAME capture, FRAME quit; frame 1 is the first frame of play (see the\n"
    "                    README)\n"
    "  --script-time-limit SECONDS\n"
    "                    one call into script runs at most this long (10 by default)\n"
    "  --script-memory-limit MIB\n"
    "                    the script heap holds at most this much (512 by default)\n"
    "  --version         print the player's version\n"
    "  --help            this text\n"
    "\n"
    "Keys: Escape asks whether to leave (Escape again cancels, Enter leaves); F11 toggles full\n"
    "screen.\n"
    "\n"
    "Settings, from the environment:\n"
    "  TORVANE_LOG=LEVEL               trace level: trace, debug, info, warn, error, critical, off\n"
    "  TORVANE_MULTIPLAYER_HOST=HOST:PORT  the room server multiplayer games connect to\n"
    "  TORVANE_VIDEO_LINK_HOST=URL     the service that resolves video links\n"
    "  TORVANE_WEB_HOST=URL            the host of the game's web services\n"
    "  TORVANE_PICTURE_BUDGET=BYTES    decoded pictures together (1G by default; K, M, G allowed)\n"
    "  TORVANE_GAME_FILE_MAX=BYTES     one file of the game folder (512M by default)\n"
    "  SDL_VIDEODRIVER=offscreen       no window (what --headless sets)\n"
    "  SDL_AUDIODRIVER=dummy           no sound device\n"
    "\n"
    "The exit status is 1 when an error alert was shown, 2 for bad arguments.";

struct Options {
    bool headless = false;
    std::optional<long> frames;  // quit after this many frames
    std::optional<std::filesystem::path> capture;
    std::optional<torvane::InputTimeline> input;
    torvane::js::HeapLimits scriptLimits;
    std::filesystem::path gameDir;
};

// A positive number, all of the text.
std::optional<double> positiveNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 1e9) return std::nullopt;
    return value;
}

// nullopt for bad arguments; the caller prints the usage line.
std::optional<Options> parseArguments(const std::vector<std::string_view>& args, std::string& problem)
{
    Options options;
    bool haveGameDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--script-time-limit" || arg == "--script-memory-limit") {
            const auto value = i + 1 < args.size() ? positiveNumber(args[i + 1]) : std::nullopt;
            if (!value) {
                problem = std::string(arg) + " needs a number greater than 0";
                return std::nullopt;
            }
            ++i;
            if (arg == "--script-time-limit")
                options.scriptLimits.callTimeLimitMs = *value * 1000;
            else
                options.scriptLimits.memoryLimit = static_cast<std::size_t>(*value * torvane::js::HeapLimits::MiB);
        } else if (arg == "--frames" || arg == "--capture" || arg == "--input") {
            if (i + 1 >= args.size()) {
                problem = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            const std::string_view value = args[++i];
            if (arg == "--input") {
                try {
                    options.input = torvane::InputTimeline::load(std::filesystem::path(value));
                } catch (const torvane::InputTimeline::Error& error) {
                    problem = error.what();
                    return std::nullopt;
                }
                continue;
            }
            if (arg == "--capture") {
                if (value.empty()) {
                    problem = "--capture needs a file name";
                    return std::nullopt;
                }
                options.capture = std::filesystem::path(value);
                continue;
            }
            long frames = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
            if (error != std::errc() || end != value.data() + value.size() || frames < 1) {
                problem = "--frames needs a whole number of at least 1, not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            options.frames = frames;
        } else if (arg.size() > 1 && arg.front() == '-') {
            problem = "unknown option " + std::string(arg);
            return std::nullopt;
        } else if (haveGameDir) {
            problem = "only one GAME_DIR may be given";
            return std::nullopt;
        } else {
            options.gameDir = std::filesystem::path(arg);
            haveGameDir = true;
        }
    }
    if (!haveGameDir) {
        problem = "GAME_DIR is missing";
        return std::nullopt;
    }
    if (options.input && !options.input->captureFrames().empty() && !options.capture) {
        problem = "the input timeline captures frame " + std::to_string(options.input->captureFrames().front()) +
                  ", which needs --capture FILE";
        return std::nullopt;
    }
    return options;
}

bool writeCapture(const torvane::gfx::Device& device, const std::filesystem::path& path)
{
    try {
        const auto png = torvane::raster::PictureCodec::encodePng(device.readBackBuffer());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.close();
        if (!out) {
            spdlog::error("Cannot write the capture {}", path.string());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        spdlog::error("Cannot write the capture {}: {}", path.string(), e.what());
        return false;
    }
}

// Where the timeline's capture of `frame` goes: beside the last frame's, named after it.
std::filesystem::path framePicture(const std::filesystem::path& last, long frame)
{
    return last.parent_path() / (last.stem().string() + "-" + std::to_string(frame) + last.extension().string());
}

// The frame when no 3D view service draws: the engine's clear colour.
void drawPlainFrame(torvane::gfx::Device& device, std::uint32_t rgb)
{
    device.resetViewport();
    device.clearRgb(rgb);
}

const char* statusName(torvane::PlayStatus status)
{
    switch (status) {
    case torvane::PlayStatus::Stop: return "Stop";
    case torvane::PlayStatus::Play: return "Play";
    case torvane::PlayStatus::Pause: return "Pause";
    case torvane::PlayStatus::Running: return "Running";
    }
    return "?";
}

int play(const Options& options)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(options.gameDir, ec)) {
        std::fprintf(stderr, "torvane-player: game folder not found: %s\n", options.gameDir.string().c_str());
        return kExitFailure;
    }
    if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);

    std::unique_ptr<torvane::app::Stage> stage;
    try {
        torvane::app::StageOptions stageOptions;
        // The window is called after the game: its folder's name.
        stageOptions.title = std::filesystem::weakly_canonical(options.gameDir).filename().string();
        stage = torvane::app::Stage::create(stageOptions);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvane-player: %s\n", e.what());
        return kExitFailure;
    }
    spdlog::info("playing {} on a {}x{} {}", options.gameDir.string(), stage->width(), stage->height(),
                 stage->headless() ? "offscreen stage" : "window");

    torvane::app::SteadyClock clock;
    // Headless runs step their time by exactly one frame a frame, so an input timeline and the
    // frame captured play the same on a busy machine as on an idle one.
    torvane::app::ManualClock frameClock;
    const bool stepped = stage->headless();
    torvane::app::EventLoop loop(stepped ? static_cast<torvane::app::Clock&>(frameClock) : clock);
    // Pictures decode and models parse here, so the loading screen keeps moving meanwhile.
    torvane::app::Workers workers;
    loop.setWorkers(&workers);
    stage->attach(loop);
    // On desktop Escape stands in for the device back key.
    stage->profile().escapeIsBack = !stage->headless();

    torvane::gfx::Device device(*stage);
    torvane::LoopStage engineStage(loop, stage.get());
    const torvane::app::Limits limits = torvane::app::Limits::fromEnvironment();
    torvane::DesktopHost host(*stage, loop, options.gameDir);
    host.maxFileBytes = limits.gameFileBytes;
    torvane::SimplePlayerLoading loadingScreen(engineStage, 2);
    loadingScreen.setStageSize(stage->width(), stage->height());
    torvane::PlayerLoadingScreen loading(loadingScreen);
    torvane::OverlayLayer* frontLayer2 = nullptr;
    torvane::OverlayLayer* frontLayer3 = nullptr;
    torvane::OverlayLayers* overlaySets[2] = {nullptr, nullptr};  // owned by the engine's services
    torvane::SceneView* sceneView = nullptr;                      // owned by the engine's services
    // The native stage: above the 3D view, the overlay and the loading screen; the video player's.
    torvane::display2d::Stage2D nativeStage(stage->width(), stage->height());
    nativeStage.setViewport({0, 0, stage->width(), stage->height()});
    torvane::MyVideoPlayer* videoPlayer = nullptr;  // owned by the engine's services
    std::function<void()> finishFrame;              // set below, before the first frame
    torvane::PlintorApk* shell = nullptr;           // set once the shell exists; input before then reaches no engine
    torvane::InputRouter router([&shell] { return shell ? shell->engine() : nullptr; });
    torvane::js::HeapLimits scriptLimits = options.scriptLimits;
    scriptLimits.clock = [&clock] { return clock.nowMs(); };
    torvane::js::Heap heap(scriptLimits);
    torvane::TorvaneEngine::installGlobals(heap);
    torvane::Eval eval(heap);

    torvane::PlintorApk::Parts parts;
    parts.services = [&] {
        torvane::PlayerServices::Overlay overlay;
        torvane::PlayerServices::Drawing drawing;
        torvane::PlayerServices::Pointers pointers;
        auto services = torvane::PlayerServices::make(
            loop, engineStage, &device, torvane::display2d::ViewRect{0, 0, stage->width(), stage->height()}, &loading,
            &overlay, &drawing, &pointers);
        frontLayer2 = overlay.frontLayer2;
        frontLayer3 = overlay.frontLayer3;
        overlaySets[0] = overlay.back;
        overlaySets[1] = overlay.front;
        sceneView = drawing.view;
        videoPlayer = dynamic_cast<torvane::MyVideoPlayer*>(services.videoplayer.get());
        if (videoPlayer) {
            videoPlayer->setContainer(nativeStage.rootPtr());
            videoPlayer->SetContainerSize(stage->width(), stage->height());
            videoPlayer->OnResize();
        }
        drawing.surface->beforePresent = [&] { finishFrame(); };
        router.setOverlay({overlay.frontLayer3, overlay.frontLayer2, overlay.frontLayer1}, {overlay.backLayer1});
        router.setView(&sceneView->view());
        router.setPointerChannels(pointers.stage, pointers.view);
        return services;
    };
    parts.cleanDialogLayer = [&] {
        if (frontLayer3) frontLayer3->Clean(true);
    };
    parts.placeOverlay = [&](const torvane::PlintorApk::Layout& layout) {
        for (torvane::OverlayLayers* sets : overlaySets) {
            if (!sets) continue;
            sets->Resize(layout.overlayWidth, layout.overlayHeight);
            sets->setViewport({layout.view.x, layout.view.y, layout.view.width, layout.view.height});
        }
        if (sceneView) {
            const torvane::ViewRect& r = layout.view;
            sceneView->setRect({static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                static_cast<float>(r.height)});
        }
    };
    parts.addControls = [&](torvane::TorvaneEngine& engine) {
        if (frontLayer2 && shell && shell->program()) {
            torvane::OnScreenControls::AddControls(shell->program()->xmlScript().xml(), *frontLayer2, &engine);
        }
    };
    parts.loadAssets = [&](torvane::TorvaneEngine& engine, pugi::xml_node description, double idleTimeoutMs,
                           bool driveBar, std::function<void()> done) {
        engine.SetAssetRoot(options.gameDir);
        engine.SetLimits(limits);
        engine.LoadAssets(description, std::move(done), idleTimeoutMs, driveBar);
    };
    parts.loadProgram = [&](torvane::codec::ByteView data) { return eval.LoadProgram(data); };
    // The game's local records, one store per project guid; without one only `save` fails.
    parts.openStore = [](const std::string& projectGuid) -> std::unique_ptr<torvane::app::LocalStore> {
        try {
            return torvane::app::LocalStore::open(torvane::app::LocalStore::defaultPath(projectGuid));
        } catch (const std::exception& e) {
            spdlog::warn("no local store: {}", e.what());
            return nullptr;
        }
    };
    int programRuns = 0;
    parts.runProgram = [&](torvane::TorvaneEngine&, std::string_view programText) {
        ++programRuns;
        eval.run(programText);
    };
    torvane::PlintorApk apk(host, engineStage, loading, std::move(parts));
    shell = &apk;
    heap.setLimitHandler([&apk](const std::string& message) { apk.OnScriptLimit(message); });

    router.onBack = [&] { apk.HandleBack(); };
    router.onKey = [&](const torvane::app::KeyEvent& key) {
        if (!key.down) return false;
        if (key.keyCode == kFullScreenKey && !stage->headless()) {
            stage->setFullScreen(!stage->fullScreen());
            return true;
        }
        return apk.HandleKey(key.keyCode);
    };
    // The game's full-screen setting takes the window along when the game changes it.
    bool gameFullScreen = false;
    loop.addFrameListener([&] {
        const torvane::TorvaneEngine* engine = apk.engine();
        if (!engine || engine->forceFullScreen == gameFullScreen) return;
        gameFullScreen = engine->forceFullScreen;
        if (!stage->headless()) stage->setFullScreen(gameFullScreen);
    });
    stage->input().addListener([&](const torvane::app::InputEvent& event) { router.handle(event); });
    stage->input().on<torvane::app::ResizeEvent>([&](const torvane::app::ResizeEvent&) {
        loadingScreen.setStageSize(stage->width(), stage->height());
        apk.OnResize();
        nativeStage.setLogicalSize(stage->width(), stage->height());
        nativeStage.setViewport({0, 0, stage->width(), stage->height()});
        if (videoPlayer) {
            videoPlayer->SetContainerSize(stage->width(), stage->height());
            videoPlayer->OnResize();
        }
    });
    // The router feeds the engine's key map; touches and the mouse reach the overlay, front set
    // first. A text input that a tap focused (the join dialog's nick name) takes the typing.
    stage->input().on<torvane::app::KeyEvent>([&](const torvane::app::KeyEvent& key) {
        if (key.down) torvane::ui::TextInput::deliverKey(key.keyCode);
    });
    stage->input().on<torvane::app::TextEvent>(
        [](const torvane::app::TextEvent& typed) { torvane::ui::TextInput::deliverText(typed.text); });
    stage->input().addListener([&](const torvane::app::InputEvent& event) {
        const bool pointer = std::holds_alternative<torvane::app::TouchEvent>(event) ||
                             std::holds_alternative<torvane::app::PointerButtonEvent>(event) ||
                             std::holds_alternative<torvane::app::PointerMotionEvent>(event);
        if (!pointer) return;
        // The video covers the stage; the router hands touches to the overlay and the view.
        if (nativeStage.root().numChildren() != 0) nativeStage.handleInput(event);
    });
    loop.setUncaughtErrorHandler([&](std::exception_ptr error) { apk.OnUncaughtError(error); });

    long frames = 0;
    long inputFrame = 0;     // frames of play, for the input timeline
    long capturedFrame = 0;  // the last frame of the timeline written to a picture
    bool captured = false;
    int status = kExitOk;
    // The engine draws a frame when its frame loop runs: it then clears, and its surface's
    // present finishes the frame. The frames it skips (start-up, code running) are drawn here.
    const auto engineDraws = [&] {
        torvane::TorvaneEngine* engine = apk.engine();
        return engine && engine->startupFinished() && engine->renderEnable && engine->services().view &&
               !engine->isCodeRunning();
    };
    const auto clearColor = [&] { return apk.engine() ? apk.engine()->backgroundColor() : stage->backgroundColor(); };
    // The loading screen covers every frame while it shows, also those the engine skips.
    finishFrame = [&] {
        device.resetViewport();
        loadingScreen.draw(device);
        nativeStage.render(device);
        ++frames;
        const bool last = (options.frames && frames >= *options.frames) ||
                          (options.input && options.input->quitFrame() && inputFrame >= *options.input->quitFrame());
        // The back buffer is read before the swap, after which its content is undefined.
        if (options.input && options.capture && inputFrame != capturedFrame && options.input->capturesAt(inputFrame)) {
            capturedFrame = inputFrame;
            if (!writeCapture(device, framePicture(*options.capture, inputFrame))) status = kExitFailure;
        }
        if (last && options.capture) {
            captured = true;
            if (!writeCapture(device, *options.capture)) status = kExitFailure;
        }
        if (last) loop.quit(status);
    };
    // Text input (and a phone's on-screen keyboard) is on exactly while a text box has focus.
    loop.addFrameListener([&] { stage->setTextInput(torvane::ui::TextInput::focused() != nullptr); });
    loop.addFrameListener([&] {
        if (engineDraws()) return;
        drawPlainFrame(device, clearColor());
        finishFrame();
        device.present();
    });

    // The input timeline reaches the stage's input at the start of its frames, before the game's
    // frame: the road the device's events take. Its frame 1 is the first frame of play, once the
    // loading screen has gone, so a timeline does not depend on how long loading took.
    if (options.input) {
        loop.addFrameListener([&] {
            const torvane::TorvaneEngine* engine = apk.engine();
            if (inputFrame == 0 &&
                (!engine || engine->playStatus() != torvane::PlayStatus::Play || loading.visible())) {
                return;
            }
            for (const auto& event : options.input->at(++inputFrame)) stage->input().deliver(event);
        });
    }

    apk.Init();
    status = stepped ? loop.runStepped(clock) : loop.run();
    if (options.capture && !captured) {
        // Quit some other way (window closed, back key): capture a frame drawn as the last one was.
        drawPlainFrame(device, clearColor());
        if (!writeCapture(device, *options.capture)) status = kExitFailure;
    }
    const torvane::TorvaneEngine* engine = apk.engine();
    // The alerts were traced when they opened; the summary only counts them.
    const std::size_t alerts = apk.alerts().size();
    const std::string shown =
        alerts == 0 ? "" : ", " + std::to_string(alerts) + (alerts == 1 ? " alert" : " alerts") + " shown";
    if (programRuns == 0) {
        std::printf("torvane-player: nothing was played (no game was loaded), loading screen %s%s\n",
                    loading.visible() ? "visible" : "hidden", shown.c_str());
    } else {
        std::printf("torvane-player: play status %s, loading screen %s, package program run %d %s%s\n",
                    engine ? statusName(engine->playStatus()) : "none", loading.visible() ? "visible" : "hidden",
                    programRuns, programRuns == 1 ? "time" : "times", shown.c_str());
    }
    // A run that showed an error did not play its game.
    if (apk.errorShown() && status == kExitOk) status = kExitFailure;
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    torvane::app::Log::setup();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (const auto arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n\n%s\n", kUsage, kHelp);
            return kExitOk;
        }
        if (arg == "--version") {
            std::printf("torvane-player %s\n", TORVANE_VERSION);
            return kExitOk;
        }
    }
    std::string problem;
    const auto options = parseArguments(args, problem);
    if (!options) {
        std::fprintf(stderr, "torvane-player: %s\n%s\n", problem.c_str(), kUsage);
        return kExitUsage;
    }
    return play(*options);
}
