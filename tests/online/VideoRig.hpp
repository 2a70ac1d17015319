#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/EventObject.hpp"
#include "engine/support/EngineHarness.hpp"
#include "online/MyVideoPlayer.hpp"
#include "platform/media/TestVideo.hpp"
#include "platform/net/UrlLoaderTestServer.hpp"

namespace torvane::testing {

inline const TestColour kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{40, 50, 210};

// 5 red frames then 5 green ones at 10 a second: one second.
inline std::vector<TestColour> redThenGreen()
{
    std::vector<TestColour> frames(5, kRed);
    frames.insert(frames.end(), 5, kGreen);
    return frames;
}

// A named script function that notes its name in a shared log when called.
struct NamedCall : EventObject {
    NamedCall(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void event(const js::Value*) override { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};

// A 3D view of a chosen size.
struct LoggedSizedView : FakeView {
    LoggedSizedView(Log* log, int w, int h) : FakeView(log), w(w), h(h) {}
    int width() const override { return w; }
    int height() const override { return h; }
    int w, h;
};

// A running engine on the manual clock with a real video player over a game folder, a
// loopback link service and the script functions "started", "ended", "repeated", "skipped".
struct VideoRig : EngineHarness {
    VideoRig()
        : root(std::filesystem::temp_directory_path() /
               ("video-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(root);
        engine->SetAssetRoot(root);
        engine->services().view = std::make_unique<LoggedSizedView>(&log, 1280, 720);
        MyVideoPlayer::Settings settings;
        settings.linkHost = server.url("");
        engine->services().videoplayer = std::make_unique<MyVideoPlayer>(stage, settings, engine.get());
        player = static_cast<MyVideoPlayer*>(engine->services().videoplayer.get());
        player->setContainer(container);
        player->SetContainerSize(320, 240);
        for (const char* name : {"started", "ended", "repeated", "skipped"})
            engine->AddFunc(name, std::make_shared<NamedCall>(&calls, name));
        player->onVideoStart = "started";
        player->onVideoEnd = "ended";
        player->onVideoRepeat = "repeated";
        player->onVideoSkipped = "skipped";
        engine->Play();
    }
    ~VideoRig()
    {
        engine->services().videoplayer.reset();
        std::filesystem::remove_all(root);
    }

    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(root / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    double now() const { return stage.clock().nowMs(); }
    // Frames of `stepMs`, the decoder caught up before each and the server stepped.
    void run(double ms, double stepMs = 20)
    {
        const double end = now() + ms;
        do {
            server.step(now());
            player->stream().settle();
            stage.frame(std::min(stepMs, std::max(0.0, end - now())));
        } while (now() < end);
        server.step(now());
        player->stream().settle();
        stage.frame(0);
    }
    // Runs frames of 10 ms until `done` holds: at most `ms` on the clock, or, while bytes are
    // still on their way over loopback, at most ten seconds of real time.
    template <class F>
    bool runUntil(F done, double ms = 5000)
    {
        const double end = now() + ms;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (now() >= end && !onTheWire()) return false;
            if (std::chrono::steady_clock::now() > deadline) return false;
            run(10, 10);
        }
        return true;
    }
    bool onTheWire() { return player->stream().waitingForBytes() || engine->assetCache().urls().activeCount() > 0; }
    std::string status() const { return player->status().value_or("<none>"); }

    std::filesystem::path root;
    LoopbackServer server;
    MyVideoPlayer* player = nullptr;
    display2d::SpritePtr container = std::make_shared<display2d::Sprite>();
    std::vector<std::string> calls;
};

}  // namespace torvane::testing
