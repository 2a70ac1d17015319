// Load of a full room: 8 headless players in this one process, each with 100 networked cubes
// that move every frame, in one room of the loopback server (tests/net/server, a process of
// its own). Frames run in real time at 60 per second; each frame moves every cube, then runs
// the loop's due work (socket polls, received slots applied to copies, send ticks).
//
// Reported: how far each copy trails its original, in send ticks (every player's view of
// every other player's cubes, sampled every frame), and the CPU time one player spends on the
// room per frame (this thread's CPU time in the loop's work, divided among the players),
// against the frame time.
//
// Usage: room_load_bench [--players N] [--objects N] [--seconds S]
#include <time.h>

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

struct Player {
    Player(app::EventLoop& loop, int index) : mp(loop, host)
    {
        host.nickName = "player" + std::to_string(index);
        host.nodes["NODE"] = {};
    }
    testing::FakeMultiplayerHost host;
    MyMultiPlayer mp;
    std::vector<std::shared_ptr<MyCube>> cubes;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[at];
}

}  // namespace

int main(int argc, char** argv)
{
    int players = 8;
    int objects = 100;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--players") players = std::atoi(argv[i + 1]);
        else if (flag == "--objects") objects = std::atoi(argv[i + 1]);
        else if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    }
    if (!std::getenv("TORVANE_SOURCE_DIR")) setenv("TORVANE_SOURCE_DIR", TORVANE_SOURCE_DIR, 1);
    net::test::TestServer server;
    if (!server.unavailable().empty()) {
        std::fprintf(stderr, "loopback server not available: %s\n", server.unavailable().c_str());
        return 1;
    }
    app::SteadyClock clock;
    app::EventLoop loop{clock};
    const std::string address = "127.0.0.1:" + std::to_string(server.port());

    std::vector<std::unique_ptr<Player>> room;
    for (int p = 0; p < players; ++p) {
        auto player = std::make_unique<Player>(loop, p);
        for (int o = 0; o < objects; ++o) {
            const std::string guid = "P" + std::to_string(p) + "-CUBE-" + std::to_string(o);
            auto cube = player->host.own(guid, "NODE");
            player->mp.addObject(guid, cube);
            player->cubes.push_back(cube);
        }
        player->mp.Connect(address);
        if (!net::test::driveUntil(loop, [&] { return player->mp.isConnected(); }, 20000)) {
            std::fprintf(stderr, "player %d did not join\n", p);
            return 1;
        }
        room.push_back(std::move(player));
    }

    const double frameMs = 1000.0 / 60;
    int frame = 0;
    auto moveAll = [&] {
        ++frame;
        for (auto& player : room)
            for (std::size_t o = 0; o < player->cubes.size(); ++o) {
                player->cubes[o]->setX(frame);
                player->cubes[o]->setZ(static_cast<double>(o) + 0.001 * frame);
            }
    };
    // Every copy of every other player's cubes, by the index of its original's player.
    auto everyCopy = [&](Player& viewer, const std::function<void(int owner, MyMesh& copy)>& fn) {
        for (int owner = 0; owner < players; ++owner) {
            if (room[owner].get() == &viewer) continue;
            for (auto& cube : room[owner]->cubes) {
                auto it = viewer.host.objects.find(cube->guid());
                if (it != viewer.host.objects.end()) fn(owner, *it->second);
            }
        }
    };

    // Until every player holds a copy of every other player's cubes.
    const std::size_t copiesEach = static_cast<std::size_t>((players - 1) * objects);
    const bool complete = net::test::driveUntil(
        loop,
        [&] {
            moveAll();
            std::size_t least = copiesEach;
            for (auto& player : room) least = std::min(least, player->host.objects.size() - player->cubes.size());
            return least == copiesEach;
        },
        30000);
    if (!complete) {
        std::fprintf(stderr, "the room never showed every object to every player\n");
        return 1;
    }

    // Measured frames, paced in real time.
    const int frames = static_cast<int>(seconds * 60);
    std::vector<double> lagTicks;
    std::vector<double> roomCpuPerFrame;
    lagTicks.reserve(static_cast<std::size_t>(frames) * players * copiesEach / 10 + 1);
    auto next = std::chrono::steady_clock::now();
    int late = 0;
    for (int f = 0; f < frames; ++f) {
        moveAll();
        const double cpu0 = threadCpuMs();
        loop.runDue();
        roomCpuPerFrame.push_back(threadCpuMs() - cpu0);
        // A copy showing frame k trails by (frame - k) frames; sampled on every tenth copy.
        for (auto& viewer : room) {
            int n = 0;
            everyCopy(*viewer, [&](int, MyMesh& copy) {
                if (n++ % 10 == 0) lagTicks.push_back((frame - copy.x()) * frameMs / MyMultiPlayer::IntervalRate);
            });
        }
        next += std::chrono::microseconds(static_cast<long>(frameMs * 1000));
        if (std::chrono::steady_clock::now() > next) ++late;
        std::this_thread::sleep_until(next);
    }

    double total = 0;
    for (double c : roomCpuPerFrame) total += c;
    const double perPlayer = total / frames / players;
    std::printf("room_load_bench: %d players x %d moving objects, %d frames at 60/s (%.1f s), send tick %.0f ms\n",
                players, objects, frames, seconds, MyMultiPlayer::IntervalRate);
    std::printf("  copies trail their originals by (send ticks): median %.2f, p99 %.2f, max %.2f (%zu samples)\n",
                percentile(lagTicks, 0.5), percentile(lagTicks, 0.99), percentile(lagTicks, 1.0), lagTicks.size());
    std::printf("  room CPU per player per frame: mean %.3f ms, p99 of the whole room's frame %.3f ms / %d players\n",
                perPlayer, percentile(roomCpuPerFrame, 0.99), players);
    std::printf("  against the frame time of %.2f ms: %.1f%% per player\n", frameMs, 100 * perPlayer / frameMs);
    std::printf("  frames that ran late: %d of %d\n", late, frames);
    for (auto& player : room) player->mp.Disconnect();
    net::test::driveUntil(loop, [] { return false; }, 200);
    // Goal: every copy follows within a few send ticks.
    return percentile(lagTicks, 0.99) <= 4 ? 0 : 2;
}
