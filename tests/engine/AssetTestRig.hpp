#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/support/FakeStage.hpp"
#include "platform/net/UrlLoaderTestServer.hpp"
#include "platform/raster/PictureCodec.hpp"

namespace torvane::testing {

// A game folder of the test's own making ("textures", "models"), the engine's asset cache on a
// fake stage with the manual clock, and a loopback server stepped every millisecond.
struct AssetTestRig {
    AssetTestRig()
        : root(std::filesystem::temp_directory_path() /
               ("assets-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          cache(stage, root)
    {
        std::filesystem::create_directories(root / "textures");
        std::filesystem::create_directories(root / "models");
    }
    ~AssetTestRig() { std::filesystem::remove_all(root); }

    void write(const std::string& relative, const std::string& bytes)
    {
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    void writePicture(const std::string& relative, const raster::Picture& picture, bool jpeg = false)
    {
        const auto bytes =
            jpeg ? raster::PictureCodec::encodeJpeg(picture, 95) : raster::PictureCodec::encodePng(picture);
        write(relative, std::string(bytes.begin(), bytes.end()));
    }

    double now() const { return stage.clock().nowMs(); }
    // Time moves in 1 ms steps; a stage frame every `frameMs`.
    void run(double ms, double frameMs = 16)
    {
        const double end = now() + ms;
        double nextFrame = now() + frameMs;
        while (now() < end) {
            server.step(now());
            if (now() + 1 >= nextFrame) {
                stage.frame(1);
                nextFrame += frameMs;
            } else {
                stage.advance(1);
            }
        }
    }

    std::filesystem::path root;
    FakeStage stage;
    LoopbackServer server;
    AssetCache cache;
};

}  // namespace torvane::testing
