// Start-up of hello-cube, from nothing to its first game frame (the first frame drawn in state
// `Play`) and to the first frame a player sees (the loading screen faded out), against the two
// things no start-up can skip: making the stage with its GL context and reading the package
// file. In process on the offscreen stage; time is the CPU time of the work, llvmpipe drawing
// on the calling thread so that its rasterising counts; the manual clock only gives the timers
// their turns. One game frame after start shows what each of the frames of the fade costs.
// Reported, no limit.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RatioReport.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"
#include "engine/ProjectPackage.hpp"

namespace {

using namespace torvane;

const std::filesystem::path& helloCube()
{
    static const std::filesystem::path folder =
        e2e::PlayerRig::packExample("hello-cube", std::filesystem::temp_directory_path() / "torvane-bench-startup");
    return folder;
}

void StartToFirstGameFrame(benchmark::State& state)
{
    const auto& folder = helloCube();
    for (auto _ : state) {
        e2e::PlayerRig rig(folder);
        rig.start();
        const bool played = rig.framesUntil(
            [&] { return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play; }, 2000);
        if (!played || rig.shell().errorShown()) {
            state.SkipWithError("hello-cube did not reach Play");
            break;
        }
        rig.frame();  // the first game frame itself
    }
}
BENCHMARK(StartToFirstGameFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

// To the first frame a player sees: the game plays and the loading screen has faded out.
void StartToFirstVisibleGameFrame(benchmark::State& state)
{
    const auto& folder = helloCube();
    int frames = 0;
    for (auto _ : state) {
        e2e::PlayerRig rig(folder);
        rig.start();
        const int before = rig.presentedFrames();
        const bool shown = rig.framesUntil(
            [&] {
                return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible();
            },
            2000);
        if (!shown || rig.shell().errorShown()) {
            state.SkipWithError("hello-cube did not show its first game frame");
            break;
        }
        rig.frame();
        frames = rig.presentedFrames() - before;
    }
    state.counters["frames"] = frames;
}
BENCHMARK(StartToFirstVisibleGameFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

// One frame of hello-cube in Play once its loading screen is gone, 1280 x 720.
void GameFrameAfterStart(benchmark::State& state)
{
    const auto& folder = helloCube();
    e2e::PlayerRig rig(folder);
    rig.start();
    const bool shown = rig.framesUntil(
        [&] { return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible(); },
        2000);
    if (!shown || rig.shell().errorShown()) {
        state.SkipWithError("hello-cube did not show its first game frame");
        return;
    }
    for (auto _ : state) rig.frame();
}
BENCHMARK(GameFrameAfterStart)->Iterations(60)->Unit(benchmark::kMillisecond);

void GlContextAndPackageRead(benchmark::State& state)
{
    const auto& folder = helloCube();
    for (auto _ : state) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto stage = app::Stage::create({});
        gfx::Device device(*stage);
        std::ifstream in(folder / ProjectPackage::fileName, std::ios::binary);
        const codec::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(GlContextAndPackageRead)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("LP_NUM_THREADS", "0", 0);
    return torvane::bench::runWithRatios(
        argc, argv,
        {{"StartToFirstGameFrame/iterations:5", "GlContextAndPackageRead/iterations:5", 0},
         {"StartToFirstVisibleGameFrame/iterations:5", "GlContextAndPackageRead/iterations:5", 0}});
}
