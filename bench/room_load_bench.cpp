// Load of a full room: 8 headless players, each a process of its own with 100 networked cubes
// that move every frame, in one room of the loopback server (tests/net/server, a process of
// its own too). Each player runs frames in real time at 60 per second: it moves every cube,
// then runs its loop's due work (socket polls, received slots applied to copies, send ticks).
//
// Reported, over one measuring window that all players share:
// - how far each copy trails its original, in send ticks: every cube's x is the time it was
//   last moved (on the system's monotonic clock, the same for every process), so a copy
//   showing x trails by now - x; sampled every frame on every tenth copy;
// - the CPU time a player spends on the room per frame (its thread's CPU time in the loop's
//   work) against the frame time.
//
// Usage: room_load_bench [--players N] [--objects N] [--seconds S]
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.hpp"
#include "online/MultiplayerFakes.hpp"
#include "online/MyMultiPlayer.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/SteadyClock.hpp"

using namespace torvane;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[at];
}

struct Window {
    double t0;         // monotonic ms, the same in every process
    double measureAt;  // window start, after t0
    double endAt;      // window end
    double stopAt;     // every player moves on until here, so the others' window sees it move
};

struct Result {
    int ok = 0;  // 1 when the player saw every other player's cubes before the window
    int frames = 0;
    int late = 0;
    double cpuPerFrame = 0;
    double lagMedian = 0;
    double lagP99 = 0;
    double lagMax = 0;
    double samples = 0;
};

// One player's whole life in its own process.
Result play(int index, int players, int objects, const std::string& address, const Window& w)
{
    Result r;
    app::SteadyClock clock;
    app::EventLoop loop{clock};
    testing::FakeMultiplayerHost host;
    host.nickName = "player" + std::to_string(index);
    host.nodes["NODE"] = {};
    MyMultiPlayer mp(loop, host);
    std::vector<std::shared_ptr<MyCube>> cubes;
    for (int o = 0; o < objects; ++o) {
        const std::string guid = "P" + std::to_string(index) + "-CUBE-" + std::to_string(o);
        auto cube = host.own(guid, "NODE");
        mp.addObject(guid, cube);
        cubes.push_back(cube);
    }
    if (!mp.Connect(address) || !net::test::driveUntil(
                                    loop, [&] { return mp.isConnected(); }, 20000))
        return r;

    const double frameMs = 1000.0 / 60;
    const std::size_t copiesEach = static_cast<std::size_t>((players - 1) * objects);
    std::vector<double> lag;
    std::vector<double> cpu;
    double next = monotonicMs();
    for (;;) {
        const double now = monotonicMs();
        if (now >= w.stopAt) break;
        const double stamp = now - w.t0;
        for (std::size_t o = 0; o < cubes.size(); ++o) {
            cubes[o]->setX(stamp);
            cubes[o]->setZ(static_cast<double>(o));
        }
        const double cpu0 = threadCpuMs();
        loop.runDue();
        const double spent = threadCpuMs() - cpu0;
        const bool measuring = now >= w.measureAt && now < w.endAt;
        if (now < w.measureAt) r.ok = host.objects.size() - cubes.size() == copiesEach;
        if (measuring) {
            cpu.push_back(spent);
            int n = 0;
            for (const auto& [guid, copy] : host.objects) {
                if (guid.rfind("P" + std::to_string(index) + "-", 0) == 0 || n++ % 10 != 0) continue;
                lag.push_back((monotonicMs() - w.t0 - copy->x()) / MyMultiPlayer::IntervalRate);
            }
        }
        next += frameMs;
        const double after = monotonicMs();
        if (after > next) {
            if (measuring) ++r.late;
            next = after;  // a late frame is not made up for
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(next - after));
        }
    }
    mp.Disconnect();
    net::test::driveUntil(
        loop, [] { return false; }, 100);
    r.frames = static_cast<int>(cpu.size());
    double total = 0;
    for (double c : cpu) total += c;
    r.cpuPerFrame = cpu.empty() ? 0 : total / static_cast<double>(cpu.size());
    r.lagMedian = percentile(lag, 0.5);
    r.lagP99 = percentile(lag, 0.99);
    r.lagMax = percentile(lag, 1.0);
    r.samples = static_cast<double>(lag.size());
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    int players = 8;
    int objects = 100;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--players")
            players = std::atoi(argv[i + 1]);
        else if (flag == "--objects")
            objects = std::atoi(argv[i + 1]);
        else if (flag == "--seconds")
            seconds = std::atof(argv[i + 1]);
    }
    if (!std::getenv("TORVANE_SOURCE_DIR")) setenv("TORVANE_SOURCE_DIR", TORVANE_SOURCE_DIR, 1);
    // The server relays slot values as sent: its AMF library's writer is too slow for records
    // of 50 KB, twenty times a second from each player.
    net::test::TestServer server({"--relay-raw", "1"});
    if (!server.unavailable().empty()) {
        std::fprintf(stderr, "loopback server not available: %s\n", server.unavailable().c_str());
        return 1;
    }
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    const double t0 = monotonicMs();
    const Window window{t0, t0 + 15000, t0 + 15000 + seconds * 1000, t0 + 15000 + seconds * 1000 + 1500};

    std::vector<pid_t> children;
    std::vector<int> pipes;
    for (int p = 0; p < players; ++p) {
        int fds[2];
        if (::pipe(fds) != 0) return 1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const Result r = play(p, players, objects, address, window);
            [[maybe_unused]] const ssize_t n = ::write(fds[1], &r, sizeof r);
            ::_exit(0);  // no destructors: the server belongs to the parent
        }
        ::close(fds[1]);
        children.push_back(pid);
        pipes.push_back(fds[0]);
    }
    std::vector<Result> results;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Result r;
        if (::read(pipes[i], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = Result{};
        ::close(pipes[i]);
        ::waitpid(children[i], nullptr, 0);
        results.push_back(r);
    }

    std::printf(
        "room_load_bench: %d players (a process each) x %d moving objects, window %.0f s at 60 frames/s, "
        "send tick %.0f ms\n",
        players, objects, seconds, MyMultiPlayer::IntervalRate);
    std::printf(
        "player | saw all | frames | late | room CPU ms/frame | %% of 16.67 ms | lag ticks median / p99 / max\n");
    bool allOk = true;
    double worstP99 = 0;
    std::vector<double> cpus;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        allOk = allOk && r.ok == 1 && r.frames > 0;
        worstP99 = std::max(worstP99, r.lagP99);
        cpus.push_back(r.cpuPerFrame);
        std::printf("%6zu | %7s | %6d | %4d | %17.3f | %13.1f | %.2f / %.2f / %.2f\n", i, r.ok ? "yes" : "NO", r.frames,
                    r.late, r.cpuPerFrame, 100 * r.cpuPerFrame / (1000.0 / 60), r.lagMedian, r.lagP99, r.lagMax);
    }
    std::printf("room CPU per player per frame: median %.3f ms, worst %.3f ms; worst p99 lag %.2f send ticks\n",
                percentile(cpus, 0.5), percentile(cpus, 1.0), worstP99);
    // Goal: every copy follows within a few send ticks.
    return allOk && worstP99 <= 4 ? 0 : 2;
}
