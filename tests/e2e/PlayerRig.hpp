#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/LoopStage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/InputEvents.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/app/Stage.hpp"
#include "platform/app/Workers.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/HeapLimits.hpp"
#include "platform/raster/Picture.hpp"
#include "script/Eval.hpp"
#include "shell/DesktopHost.hpp"
#include "shell/InputRouter.hpp"
#include "shell/PlayerLoadingScreen.hpp"
#include "shell/PlintorApk.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/OverlayLayers.hpp"
#include "overlay/SimplePlayerLoading.hpp"

namespace torvane {
class SceneView;
}

namespace torvane::e2e {

// The player as torvane-player puts it together, on the offscreen stage and the manual clock:
// a packed game folder goes in, frames come out one at a time.
class PlayerRig {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;

    // `limits` are the script heap's; their clock is the time source of the call limit.
    explicit PlayerRig(std::filesystem::path gameDir, js::HeapLimits limits = {});
    ~PlayerRig();

    // Packs `examples/<name>/project.xml` into the fresh folder `out`; throws when the packer
    // reports a problem.
    static std::filesystem::path packExample(const std::string& name, const std::filesystem::path& out);
    // Packs the project document `projectXml` into the fresh folder `out`, likewise.
    static std::filesystem::path pack(const std::filesystem::path& projectXml, const std::filesystem::path& out);

    void start() { apk_->Init(); }
    // One frame of time: the timers due on the way, then the frame listeners.
    void frame();
    void frames(int count);
    // Frames until `done` holds, at most `limit` of them; answers whether it held.
    template <class Predicate>
    bool framesUntil(Predicate done, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    void deliver(const app::InputEvent& event);
    // Draws one more frame and answers it as it was before the present.
    raster::Picture captureFrame();

    TorvaneEngine& engine() const { return *apk_->engine(); }
    PlintorApk& shell() const { return *apk_; }
    bool loadingVisible() const { return loading_->visible(); }
    double loadingPercent() const { return loading_->percent(); }
    int programRuns() const { return programRuns_; }
    // The automatic on-screen controls of the last start or rebuild, the joystick first.
    const std::vector<GameObjectPtr>& controls() const { return controls_; }
    // Moves time without frames, firing the timers on the way.
    void advanceTime(double ms);
    app::EventLoop& loop() { return loop_; }
    js::Heap& heap() { return heap_; }
    // Where pictures decode and models parse, as in the player.
    app::Workers& workers() { return workers_; }
    // Frames the player drew and presented so far.
    int presentedFrames() const { return presented_; }

private:
    void finishFrame();

    app::ManualClock clock_;
    app::EventLoop loop_;
    app::Workers workers_;
    std::unique_ptr<app::Stage> stage_;
    std::unique_ptr<gfx::Device> device_;
    std::unique_ptr<LoopStage> engineStage_;
    std::unique_ptr<DesktopHost> host_;
    std::unique_ptr<SimplePlayerLoading> loadingScreen_;
    std::unique_ptr<PlayerLoadingScreen> loading_;
    OverlayLayer* frontLayer2_ = nullptr;
    OverlayLayer* frontLayer3_ = nullptr;
    OverlayLayers* overlaySets_[2] = {nullptr, nullptr};
    js::Heap heap_;
    std::unique_ptr<Eval> eval_;
    std::unique_ptr<PlintorApk> apk_;
    std::filesystem::path gameDir_;
    SceneView* sceneView_ = nullptr;  // owned by the engine's services
    InputRouter router_{[] { return TorvaneEngine::GetEngine(); }};
    bool captureNext_ = false;
    raster::Picture captured_;
    int programRuns_ = 0;
    int presented_ = 0;
    std::vector<GameObjectPtr> controls_;
};

}  // namespace torvane::e2e
