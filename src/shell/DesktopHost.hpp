#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/app/GameFile.hpp"
#include "shell/ShellHost.hpp"

namespace torvane::app {
class EventLoop;
class Stage;
}  // namespace torvane::app

namespace torvane {

// The shell's platform on a desktop: the SDL stage, files from the game folder (on the terms of
// app::GameFile), and leaving
// by quitting the event loop.
class DesktopHost final : public ShellHost {
public:
    DesktopHost(app::Stage& stage, app::EventLoop& loop, std::filesystem::path gameDir);

    int stageWidth() const override;
    int stageHeight() const override;
    void setStageColor(std::uint32_t rgb) override;
    void setVsync(bool enabled) override;
    void setPortrait(bool portrait) override;
    void placeView(const ViewRect& rect) override { view_ = rect; }
    void loadFile(const std::string& name, FileResult done) override;
    void exit() override;

    const ViewRect& view() const { return view_; }
    bool portrait() const { return portrait_; }
    // The status the loop quits with when the application leaves.
    int exitStatus = 0;
    // The most a file of the game folder may hold (the package included).
    std::uintmax_t maxFileBytes = app::GameFile::kDefaultMaxBytes;

private:
    app::Stage& stage_;
    app::EventLoop& loop_;
    std::filesystem::path gameDir_;
    ViewRect view_;
    bool portrait_ = false;
};

}  // namespace torvane
