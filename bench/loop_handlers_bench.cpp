// The game's `loop` handlers at 1,000 and 10,000: one frame's dispatch of the player playing a
// packed game of N loops (each adds 1 to a variable), against bare Duktape calling the `event`
// of N script objects doing the same. The engine's own drawing is turned off, so the frame is
// the handlers. Goal: at most 1 us per live handler at 10,000.

#include <benchmark/benchmark.h>
#include <duktape.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "ProjectPacker.hpp"
#include "RatioReport.hpp"
#include "e2e/GeneratedGame.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"

namespace {

using namespace torvane;

std::unique_ptr<e2e::PlayerRig> playing(int loops)
{
    const auto dir = std::filesystem::temp_directory_path() / ("torvane-bench-loops-" + std::to_string(loops));
    std::filesystem::remove_all(dir);
    e2e::GeneratedGame::Size size;
    size.loops = loops;
    ProjectPacker::pack(e2e::GeneratedGame::write(dir / "project", size), dir / "game");
    auto rig = std::make_unique<e2e::PlayerRig>(dir / "game");
    rig->start();
    rig->framesUntil([&] { return rig->shell().engine() && rig->engine().playStatus() == PlayStatus::Play; }, 3000);
    rig->engine().renderEnable = false;
    return rig;
}

void PlayerLoopHandlers(benchmark::State& state)
{
    const int loops = static_cast<int>(state.range(0));
    auto rig = playing(loops);
    if (rig->engine().playStatus() != PlayStatus::Play) {
        state.SkipWithError("the generated game did not reach Play");
        return;
    }
    const double before = rig->heap().evaluate("main.frames").toNumber();
    for (auto _ : state) rig->loop().dispatchFrame();
    if (rig->heap().evaluate("main.frames").toNumber() - before != static_cast<double>(state.iterations()) * loops) {
        state.SkipWithError("not every loop ran on every frame");
    }
    // Seconds of CPU per handler, as "850n" for 850 ns.
    state.counters["s_per_handler"] = benchmark::Counter(
        static_cast<double>(loops), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlayerLoopHandlers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BareDuktapeHandlers(benchmark::State& state)
{
    const int loops = static_cast<int>(state.range(0));
    duk_context* ctx = duk_create_heap_default();
    duk_eval_string_noresult(ctx, R"(
        var main = {frames: 0};
        var handlers = [];
        function make(n) {
            for (var i = 0; i < n; ++i) handlers.push({parent: main, event: function() { this.parent.frames += 1; }});
        })");
    duk_get_global_string(ctx, "make");
    duk_push_int(ctx, loops);
    duk_call(ctx, 1);
    duk_pop(ctx);
    duk_get_global_string(ctx, "handlers");
    for (auto _ : state) {
        for (int i = 0; i < loops; ++i) {
            duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
            duk_get_prop_string(ctx, -1, "event");
            duk_dup(ctx, -2);
            if (duk_pcall_method(ctx, 0) != DUK_EXEC_SUCCESS) state.SkipWithError("a handler failed");
            duk_pop_2(ctx);
        }
    }
    duk_destroy_heap(ctx);
}
BENCHMARK(BareDuktapeHandlers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return torvane::bench::runWithRatios(argc, argv,
                                         {{"PlayerLoopHandlers/1000", "BareDuktapeHandlers/1000", 0},
                                          {"PlayerLoopHandlers/10000", "BareDuktapeHandlers/10000", 0}});
}
