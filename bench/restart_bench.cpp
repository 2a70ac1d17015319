// 100 restarts of marbles, each through the game's own road (`RestartGame`, which rebuilds the
// game from the package program), with the resident memory read after the 10th and the 100th.
// Limit: the 100th within 2 MiB of the 10th. Also the time of one restart, for reference.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RatioReport.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"

namespace {

using namespace torvane;

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool playing(e2e::PlayerRig& rig, int runs)
{
    return rig.programRuns() == runs && rig.engine().playStatus() == PlayStatus::Play && !rig.loadingVisible();
}

void HundredRestartsOfMarbles(benchmark::State& state)
{
    const auto folder =
        e2e::PlayerRig::packExample("marbles", std::filesystem::temp_directory_path() / "torvane-bench-restart");
    e2e::PlayerRig rig(folder);
    rig.start();
    if (!rig.framesUntil([&] { return playing(rig, 1); }, 2000)) {
        state.SkipWithError("marbles did not reach Play");
        return;
    }
    double after10 = 0, after100 = 0;
    for (auto _ : state) {
        for (int restart = 1; restart <= 100; ++restart) {
            rig.engine().RestartGame();
            if (!rig.framesUntil([&] { return playing(rig, restart + 1); }, 2000) || rig.shell().errorShown()) {
                state.SkipWithError("a restart did not come back to Play");
                return;
            }
            rig.frames(5);
            if (restart == 10) after10 = residentMiB();
            if (restart == 100) after100 = residentMiB();
        }
    }
    state.counters["rss_after_10_MiB"] = after10;
    state.counters["rss_after_100_MiB"] = after100;
    state.counters["growth_MiB"] = after100 - after10;
    std::printf(
        "resident memory: %.2f MiB after the 10th restart, %.2f MiB after the 100th: %+.2f MiB (limit 2 MiB: %s)\n",
        after10, after100, after100 - after10, after100 - after10 <= 2.0 ? "within" : "OVER");
}
BENCHMARK(HundredRestartsOfMarbles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return torvane::bench::runWithRatios(argc, argv, {}); }
