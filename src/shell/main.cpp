// torvane-player: opens the stage (a window, or the offscreen stage with --headless), runs the
// event loop and presents paced frames cleared to the stage background colour (black until a
// game sets another).

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/app/EventLoop.hpp"
#include "platform/app/Log.hpp"
#include "platform/app/Stage.hpp"
#include "platform/app/SteadyClock.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/raster/PictureCodec.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = "usage: torvane-player [--headless] [--frames N] [--capture FILE.png] GAME_DIR";

struct Options {
    bool headless = false;
    std::optional<long> frames;  // quit after this many frames
    std::optional<std::filesystem::path> capture;
    std::filesystem::path gameDir;
};

// nullopt for bad arguments; the caller prints the usage line.
std::optional<Options> parseArguments(const std::vector<std::string_view>& args, std::string& problem) {
    Options options;
    bool haveGameDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" || arg == "--capture") {
            if (i + 1 >= args.size()) {
                problem = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            const std::string_view value = args[++i];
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
    return options;
}

bool writeCapture(const torvane::gfx::Device& device, const std::filesystem::path& path) {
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

int play(const Options& options) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.gameDir, ec)) {
        std::fprintf(stderr, "torvane-player: game folder not found: %s\n", options.gameDir.string().c_str());
        return kExitFailure;
    }
    if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);

    std::unique_ptr<torvane::app::Stage> stage;
    try {
        stage = torvane::app::Stage::create({});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvane-player: %s\n", e.what());
        return kExitFailure;
    }
    spdlog::info("playing {} on a {}x{} {}", options.gameDir.string(), stage->width(), stage->height(),
                 stage->headless() ? "offscreen stage" : "window");

    torvane::app::SteadyClock clock;
    torvane::app::EventLoop loop(clock);
    stage->attach(loop);
    // On desktop Escape stands in for the device back key; for now back leaves the player.
    stage->profile().escapeIsBack = !stage->headless();
    stage->input().on<torvane::app::BackEvent>([&](const torvane::app::BackEvent&) { loop.quit(kExitOk); });
    loop.setUncaughtErrorHandler([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            spdlog::error("Uncaught error: {}", e.what());
        } catch (...) {
            spdlog::error("Uncaught error of unknown type");
        }
    });

    torvane::gfx::Device device(*stage);
    auto drawFrame = [&] {
        device.resetViewport();
        device.clearRgb(stage->backgroundColor());
    };
    long frames = 0;
    bool captured = false;
    int status = kExitOk;
    loop.addFrameListener([&] {
        drawFrame();
        ++frames;
        const bool last = options.frames && frames >= *options.frames;
        // The back buffer is read before the swap, after which its content is undefined.
        if (last && options.capture) {
            captured = true;
            if (!writeCapture(device, *options.capture)) status = kExitFailure;
        }
        device.present();
        if (last) loop.quit(status);
    });

    status = loop.run();
    if (options.capture && !captured) {
        // Quit some other way (window closed, back key): capture a frame drawn as the last one was.
        drawFrame();
        if (!writeCapture(device, *options.capture)) status = kExitFailure;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    torvane::app::Log::setup();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (const auto arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::puts(kUsage);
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
