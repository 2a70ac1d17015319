#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/raster/Picture.hpp"

namespace torvane::e2e {

// The built torvane-player (or any command) as a child process on the offscreen stage: started
// at once, its output read when it is awaited, so that several can play at the same time.
class PlayerProcess {
public:
    // `environment`: assignments put before the command ("TORVANE_MULTIPLAYER_HOST=... ").
    explicit PlayerProcess(const std::string& command, const std::string& environment = "");
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // Waits for the end; answers the exit status (-1 when it did not exit by itself).
    int wait();
    // Stdout and stderr together, once awaited.
    const std::string& output() const { return output_; }

    // Packs `projectXml` strictly into `out`; answers the packer's output, empty when it passed.
    static std::string pack(const std::filesystem::path& projectXml, const std::filesystem::path& out);
    // The PNG at `path`, or an empty picture when there is none.
    static raster::Picture readPng(const std::filesystem::path& path);

private:
    FILE* pipe_ = nullptr;
    std::string output_;
    int status_ = -1;
};

}  // namespace torvane::e2e
