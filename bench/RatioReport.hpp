#pragma once

// Runs the registered benchmarks of one program and prints, after Google Benchmark's own table,
// each named pair as one ratio of their CPU times per iteration (steadier than wall time on a
// shared machine), all taken in this one run. With --benchmark_repetitions each side counts
// its best repetition: on a shared machine other work only ever adds time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace torvane::bench {

// CPU seconds of the calling thread, for benchmarks that time two sides in turn.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds of each side, summed over the benchmark's iterations.
struct SideSeconds {
    double player = 0;
    double bare = 0;
};

// One frame of `player`, then one of `bare`, on every iteration, so a change in the machine's
// load falls on both alike; the benchmark's own time is that of the player's frames.
template <class Player, class Bare>
SideSeconds interleave(benchmark::State& state, Player&& player, Bare&& bare)
{
    SideSeconds seconds;
    for (auto _ : state) {
        const double t0 = threadCpuSeconds();
        player();
        const double t1 = threadCpuSeconds();
        state.PauseTiming();
        bare();
        const double t2 = threadCpuSeconds();
        state.ResumeTiming();
        seconds.player += t1 - t0;
        seconds.bare += t2 - t1;
    }
    return seconds;
}

class TimeCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const auto best = [&](std::map<std::string, double>& times, double t) {
                const auto [at, fresh] = times.emplace(name, t);
                if (!fresh && t < at->second) at->second = t;
            };
            best(nanoseconds, run.GetAdjustedCPUTime());
            best(wallNanoseconds, run.GetAdjustedRealTime());
            if (const auto ratio = run.counters.find("ratio"); ratio != run.counters.end()) {
                ratioSums[name] += ratio->second;
                ++ratioCounts[name];
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;      // best CPU time per iteration, in the run's time unit
    std::map<std::string, double> wallNanoseconds;  // the best wall time, for reference
    // A benchmark's own "ratio" counter, averaged over repetitions: picking the best of a
    // ratio would favour one side.
    std::map<std::string, double> ratioSums;
    std::map<std::string, int> ratioCounts;
};

struct Ratio {
    std::string measured;
    std::string baseline;  // empty: the measured benchmark's own "ratio" counter (both sides in one run)
    double limit;          // 0: only reported
};

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    int status = 0;
    for (const Ratio& r : ratios) {
        if (r.baseline.empty()) {
            const auto sum = collector.ratioSums.find(r.measured);
            if (sum == collector.ratioSums.end()) {
                std::printf("ratio %s: not measured\n", r.measured.c_str());
                continue;
            }
            const int runs = collector.ratioCounts[r.measured];
            const double own = sum->second / runs;
            if (r.limit > 0) {
                std::printf("ratio %s = %.3f CPU, mean of %d (limit %.2f: %s)\n", r.measured.c_str(), own, runs,
                            r.limit, own <= r.limit ? "within" : "OVER");
            } else {
                std::printf("ratio %s = %.3f CPU, mean of %d\n", r.measured.c_str(), own, runs);
            }
            continue;
        }
        const auto m = collector.nanoseconds.find(r.measured);
        const auto b = collector.nanoseconds.find(r.baseline);
        if (m == collector.nanoseconds.end() || b == collector.nanoseconds.end() || b->second <= 0) {
            std::printf("ratio %s / %s: not measured\n", r.measured.c_str(), r.baseline.c_str());
            continue;
        }
        const double ratio = m->second / b->second;
        const double wall = collector.wallNanoseconds[m->first] / collector.wallNanoseconds[b->first];
        if (r.limit > 0) {
            std::printf("ratio %s / %s = %.3f CPU, %.3f wall (limit %.2f: %s)\n", r.measured.c_str(),
                        r.baseline.c_str(), ratio, wall, r.limit, ratio <= r.limit ? "within" : "OVER");
        } else {
            std::printf("ratio %s / %s = %.3f CPU, %.3f wall\n", r.measured.c_str(), r.baseline.c_str(), ratio, wall);
        }
    }
    benchmark::Shutdown();
    return status;
}

}  // namespace torvane::bench
