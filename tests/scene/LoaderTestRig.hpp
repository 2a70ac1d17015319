#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/AssetScheduler.hpp"
#include "engine/support/FakeStage.hpp"
#include "platform/net/UrlLoader.hpp"
#include "platform/net/UrlLoaderTestServer.hpp"

namespace torvane::testing {

// A fake stage on the manual clock, the URL loader on its timers, and the loopback server
// stepped every millisecond of that clock.
struct LoaderTestRig {
    LoaderTestRig() : scheduler(stage), urls(scheduler, std::filesystem::temp_directory_path()) {}

    double now() const { return stage.clock().nowMs(); }
    void run(double ms)
    {
        const double end = now() + ms;
        while (now() < end) {
            server.step(now());
            stage.advance(1);
        }
        server.step(now());
    }
    // Request instants of a path, rounded to the millisecond step they were seen in.
    std::vector<double> requestTimes(const std::string& path) { return server.requests(path); }

    FakeStage stage;
    AssetScheduler scheduler;
    net::UrlLoader urls;
    LoopbackServer server;
};

}  // namespace torvane::testing
