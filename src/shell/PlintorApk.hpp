#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/EngineServices.hpp"
#include "platform/codec/Bytes.hpp"
#include "shell/ShellHost.hpp"

namespace torvane {

class AppDialog;
class LoadingScreen;
class PackageProgram;
class Stage;
class TorvaneEngine;

// The player's application: brings the player up in a fixed order (loading screen, a stage
// with a size, the engine, its hooks, the first resize, the package), keeps the 3D view
// letterboxed at 16:9 on every resize, reads `bin.dat` and owns the one "Error" alert and the
// back-key exit question. Each alert is traced, kept in `alerts()` and shown as a shell dialog
// once the dialog layer exists.
class PlintorApk {
public:
    static constexpr int designWidth = 1280;
    static constexpr double ratio = 9.0 / 16.0;
    static constexpr double assetIdleTimeoutMs = 300000;
    // A rebuild of the running game (restart, a stop, Run) waits less for a dead asset.
    static constexpr double rebuildIdleTimeoutMs = 30000;
    static constexpr double hostDelayMs = 100;
    static constexpr std::uint32_t loadingClearColor = 0x000033;

    struct Layout {
        int overlayWidth = 0;
        int overlayHeight = 0;
        ViewRect view;
    };
    // The overlay stays 1280 x 720; the view keeps 16:9 inside the stage when `keep` is set.
    static Layout SetSize(double stageWidth, double stageHeight, bool keep = true, double designWidth = 1280);

    struct Alert {
        std::string title;
        std::string text;
        bool open = true;
    };

    // The parts of a game that arrive with their own layers: each may be empty, and the road
    // skips its step then (no controls, assets complete on the next frame, no program run).
    struct Parts {
        std::function<EngineServices()> services;
        std::function<void(TorvaneEngine&)> addControls;
        std::function<void(TorvaneEngine&, pugi::xml_node description, double idleTimeoutMs, bool driveBar,
                           std::function<void()> done)>
            loadAssets;
        // Reads the package program before anything is loaded: checks it, compiles its text and
        // answers the text; throws with the alert text. Without it the bytes are the text.
        std::function<std::string(codec::ByteView data)> loadProgram;
        // Runs the program text (compiled by `loadProgram`) at the start and at every rebuild.
        std::function<void(TorvaneEngine&, std::string_view programText)> runProgram;
        // The error road empties the dialog layer (`frontLayer3`), which the engine's clean keeps.
        std::function<void()> cleanDialogLayer;
        // The overlay layer sets take the design size and the view's rectangle.
        std::function<void(const Layout&)> placeOverlay;
        // The local store of the game whose project guid this is, opened once the package is
        // read; none when it cannot be opened (then only `save` fails).
        std::function<std::unique_ptr<app::LocalStore>(const std::string& projectGuid)> openStore;
    };

    PlintorApk(ShellHost& host, Stage& stage, LoadingScreen& loading, Parts parts = {});
    ~PlintorApk();
    PlintorApk(const PlintorApk&) = delete;
    PlintorApk& operator=(const PlintorApk&) = delete;

    // Start-up, first half: the application's initialize event.
    void Init();
    // Every stage resize.
    void OnResize();
    // The device back key.
    void HandleBack();
    // What escaped a callback of the loop.
    void OnUncaughtError(std::exception_ptr error);
    void OnError(const std::string& message, bool force = false);
    // A call into script was stopped at one of the script heap's limits: the error road, once
    // the call has unwound (whoever called the script may have dropped its error).
    void OnScriptLimit(const std::string& message);
    // Ok or Cancel on the open alert on top.
    void CloseAlert(bool ok = true);
    // A key pressed: Enter answers the open alert on top with Ok. True when the key was taken.
    bool HandleKey(int keyCode);
    static constexpr int kEnterKey = 13;
    // The package bytes, or none.
    void LoadProjectBin(std::optional<codec::Bytes> bytes);

    // Host operations for a player driven from outside; nothing in the player calls them.
    void Play();
    void Stop(bool force = false);
    void Pause();

    // Asked before leaving; answering true keeps the application running.
    std::function<bool()> onExiting;

    TorvaneEngine* engine() const { return engine_.get(); }
    bool playing() const { return playing_; }
    bool errorShow() const { return errorShow_; }
    const std::vector<Alert>& alerts() const { return alerts_; }
    // An "Error" alert was shown since start.
    bool errorShown() const;
    // The open alert on top, or null.
    const Alert* openAlert() const;
    PackageProgram* program() const { return program_; }

private:
    void TempLoop();
    void Setup();
    void InitEngineComplete();
    void LoadProject();
    void rebuild(std::function<void()> onComplete);
    void runPackage(std::function<void()> onComplete);
    void OnCreationComplete();
    void OnEngineCreationComplete();
    void showAlert(const std::string& title, const std::string& text, double width, double height,
                   std::function<void()> onOk);
    void Exit();
    void initFailed(const std::string& where, const std::exception& error);

    ShellHost& host_;
    Stage& stage_;
    LoadingScreen& loading_;
    Parts parts_;
    std::unique_ptr<TorvaneEngine> engine_;
    PackageProgram* program_ = nullptr;  // owned by the engine's services
    std::uint64_t frameListener_ = 0;
    bool playing_ = false;
    bool errorShow_ = false;
    bool firstLoad_ = false;  // the package's own load waits on `playing`
    bool pausedByAlert_ = false;
    std::vector<Alert> alerts_;
    std::vector<std::function<void()>> alertOk_;
    // The shell dialog of each alert; none while there was no dialog layer to open it on.
    std::vector<std::shared_ptr<AppDialog>> alertDialogs_;
};

}  // namespace torvane
