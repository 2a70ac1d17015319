// The game's `loop` handlers at 1,000 and 10,000: one frame's dispatch of the player playing a
// packed game of N loops (each adds 1 to a variable), against bare Duktape calling the `event`
// of the same N loops of the same translated program, which is the floor: each handler is one
// call into the script engine. The engine's own drawing is turned off, so the frame is the
// handlers and the player's fixed work of a frame (shown alone at 0 loops). Goal: at most 1 us
// per live handler at 10,000.

#include <benchmark/benchmark.h>
#include <duktape.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ProjectPacker.hpp"
#include "RatioReport.hpp"
#include "e2e/GeneratedGame.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/IntelliSense.hpp"
#include "engine/PlayStatus.hpp"
#include "platform/js/HeapLimits.hpp"
#include "platform/js/HeapMeter.hpp"
#include "script/ScriptParser.hpp"
#include "script/ScriptParserFakeHost.hpp"

namespace {

using namespace torvane;

constexpr int framesOf(int loops) { return loops >= 10000 ? 60 : 300; }

// The player in Play with the game of `loops` loops, its loading screen gone.
class PlayerSide {
public:
    explicit PlayerSide(int loops) : loops_(loops)
    {
        const auto dir = std::filesystem::temp_directory_path() / ("torvane-bench-loops-" + std::to_string(loops));
        std::filesystem::remove_all(dir);
        e2e::GeneratedGame::Size size;
        size.loops = loops;
        ProjectPacker::pack(e2e::GeneratedGame::write(dir / "project", size), dir / "game");
        rig_ = std::make_unique<e2e::PlayerRig>(dir / "game");
        rig_->start();
        rig_->framesUntil(
            [&] {
                return rig_->shell().engine() && rig_->engine().playStatus() == PlayStatus::Play &&
                       !rig_->loadingVisible();
            },
            3000);
        if (rig_->shell().errorShown()) std::fprintf(stderr, "%s\n", rig_->shell().alerts().back().text.c_str());
        started_ =
            rig_->shell().engine() && rig_->engine().playStatus() == PlayStatus::Play && !rig_->shell().errorShown();
        if (!started_) return;
        rig_->engine().renderEnable = false;
        before_ = rig_->heap().evaluate("main.frames").toNumber();
    }
    bool started() const { return started_; }
    void frame() { rig_->loop().dispatchFrame(); }
    // Whether every loop ran once on each of `frames` frames.
    bool ranEvery(double frames) const
    {
        return rig_->heap().evaluate("main.frames").toNumber() - before_ == frames * loops_;
    }

private:
    int loops_;
    std::unique_ptr<e2e::PlayerRig> rig_;
    bool started_ = false;
    double before_ = 0;
};

// The program the packer writes for the same game, translated here; a stand-in engine only
// collects the loops, as the player's does when the blocks start.
std::string translatedProgram(int loops)
{
    e2e::GeneratedGame::Size size;
    size.loops = loops;
    pugi::xml_document document;
    document.load_string(e2e::GeneratedGame::document(size).c_str());
    testing::FakeTranslatorHost host;
    const auto schema = IntelliSense::GetSchema();
    ScriptParser parser(host, *schema);
    return parser.ParseXML(document.document_element());
}

constexpr const char* kStandInEngine = R"(
    var PlayStatus = {Play: 1};
    var handlers = [];
    var engine = {playStatus: 0, camera: {},
        AddEventListener: function(type, o) { handlers.push(o); },
        CreationComplete: function(blocks) {
            for (var level in blocks) {
                if (level === 'length') continue;
                for (var i = 0; i < blocks[level].length; ++i) blocks[level][i][0].init();
            }
        }};
    var TorvaneEngine = {GetEngine: function() { return engine; }};)";

// Bare Duktape, built as the player builds it, calling each loop's `event` as a method.
class BareSide {
public:
    explicit BareSide(int loops) : loops_(loops), ctx_(duk_create_heap(nullptr, nullptr, nullptr, &meter_, nullptr))
    {
        started_ = evaluate(kStandInEngine) && evaluate(translatedProgram(loops));
        duk_get_global_string(ctx_, "handlers");
        started_ = started_ && duk_get_length(ctx_, -1) == static_cast<duk_size_t>(loops);
    }
    ~BareSide() { duk_destroy_heap(ctx_); }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    bool started() const { return started_; }
    // False when a handler failed.
    bool frame()
    {
        bool ok = true;
        for (int i = 0; i < loops_; ++i) {
            duk_get_prop_index(ctx_, -1, static_cast<duk_uarridx_t>(i));
            duk_get_prop_string(ctx_, -1, "event");
            duk_dup(ctx_, -2);
            ok = duk_pcall_method(ctx_, 0) == DUK_EXEC_SUCCESS && ok;
            duk_pop_2(ctx_);
        }
        return ok;
    }
    bool ranEvery(double frames)
    {
        duk_eval_string(ctx_, "main.frames");
        const bool all = duk_get_number(ctx_, -1) == frames * loops_;
        duk_pop(ctx_);
        return all;
    }

private:
    bool evaluate(const std::string& text)
    {
        const bool ok = duk_peval_lstring(ctx_, text.data(), text.size()) == 0;
        if (!ok) std::fprintf(stderr, "%s\n", duk_safe_to_string(ctx_, -1));
        duk_pop(ctx_);
        return ok;
    }

    int loops_;
    // The library asks its heap's meter whether a call ran out of time; with no call of the
    // player's open it always answers no.
    js::HeapMeter meter_{js::HeapLimits{}};
    duk_context* ctx_;
    bool started_ = false;
};

// Seconds of CPU per handler, as "850n" for 850 ns.
void perHandler(benchmark::State& state, int loops)
{
    if (loops == 0) return;
    state.counters["s_per_handler"] = benchmark::Counter(
        static_cast<double>(loops), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PlayerLoopHandlers(benchmark::State& state)
{
    const int loops = static_cast<int>(state.range(0));
    PlayerSide player(loops);
    if (!player.started()) {
        state.SkipWithError("the generated game did not reach Play");
        return;
    }
    for (auto _ : state) player.frame();
    if (!player.ranEvery(static_cast<double>(state.iterations())))
        state.SkipWithError("not every loop ran on every frame");
    perHandler(state, loops);
}
BENCHMARK(PlayerLoopHandlers)->Arg(0)->Iterations(framesOf(0))->Unit(benchmark::kMillisecond);
BENCHMARK(PlayerLoopHandlers)->Arg(1000)->Iterations(framesOf(1000))->Unit(benchmark::kMillisecond);
BENCHMARK(PlayerLoopHandlers)->Arg(10000)->Iterations(framesOf(10000))->Unit(benchmark::kMillisecond);

void BareDuktapeHandlers(benchmark::State& state)
{
    const int loops = static_cast<int>(state.range(0));
    BareSide bare(loops);
    if (!bare.started()) {
        state.SkipWithError("the program did not start every loop");
        return;
    }
    for (auto _ : state) {
        if (!bare.frame()) state.SkipWithError("a handler failed");
    }
    if (!bare.ranEvery(static_cast<double>(state.iterations()))) state.SkipWithError("not every handler ran");
    perHandler(state, loops);
}
BENCHMARK(BareDuktapeHandlers)->Arg(1000)->Iterations(framesOf(1000))->Unit(benchmark::kMillisecond);
BENCHMARK(BareDuktapeHandlers)->Arg(10000)->Iterations(framesOf(10000))->Unit(benchmark::kMillisecond);

// Both sides in one run, one frame of each in turn, so a change in the machine's load falls on
// both alike; each side's CPU time is summed over its own frames.
void PlayerAgainstBareInterleaved(benchmark::State& state)
{
    const int loops = static_cast<int>(state.range(0));
    PlayerSide player(loops);
    BareSide bare(loops);
    if (!player.started() || !bare.started()) {
        state.SkipWithError("a side did not start every loop");
        return;
    }
    const auto seconds = bench::interleave(
        state, [&] { player.frame(); },
        [&] {
            if (!bare.frame()) state.SkipWithError("a handler failed");
        });
    const auto frames = static_cast<double>(state.iterations());
    if (!player.ranEvery(frames) || !bare.ranEvery(frames)) state.SkipWithError("not every loop ran on every frame");
    state.counters["player_us_per_handler"] = seconds.player / frames / loops * 1e6;
    state.counters["bare_us_per_handler"] = seconds.bare / frames / loops * 1e6;
    state.counters["ratio"] = seconds.bare > 0 ? seconds.player / seconds.bare : 0;
}
BENCHMARK(PlayerAgainstBareInterleaved)->Arg(1000)->Iterations(framesOf(1000))->Unit(benchmark::kMillisecond);
BENCHMARK(PlayerAgainstBareInterleaved)->Arg(10000)->Iterations(framesOf(10000))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return torvane::bench::runWithRatios(
        argc, argv,
        {{"PlayerLoopHandlers/1000/iterations:300", "BareDuktapeHandlers/1000/iterations:300", 0},
         {"PlayerLoopHandlers/10000/iterations:60", "BareDuktapeHandlers/10000/iterations:60", 0},
         {"PlayerAgainstBareInterleaved/1000/iterations:300", "", 0},
         {"PlayerAgainstBareInterleaved/10000/iterations:60", "", 0}});
}
