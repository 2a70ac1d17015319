#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Stage.hpp"
#include "platform/app/Liveness.hpp"

namespace pugi {
class xml_node;
}

namespace torvane {

class AssetCache;

// The loading run that prepares a game before its script runs: one load per distinct file the
// assets description names, the loading bar driven while they arrive, and the completion once
// all have called back or none has for the idle time-out.
class AssetLoading {
public:
    // What the run needs of the loading screen.
    class LoadingBar {
    public:
        virtual ~LoadingBar() = default;
        virtual double percent() const = 0;
        virtual void setPercent(double percent) = 0;
    };

    static constexpr double kDefaultIdleTimeoutMs = 30000;
    // While nothing arrives the bar creeps by this much a frame.
    static constexpr double kIdleStep = 0.01;

    AssetLoading(Stage& stage, AssetCache& cache);
    ~AssetLoading();
    AssetLoading(const AssetLoading&) = delete;
    AssetLoading& operator=(const AssetLoading&) = delete;

    LoadingBar* loadingBar = nullptr;
    // An error while the run is being set up; the completion is then never called.
    std::function<void(const std::string& message)> onError;
    // Loads a sound under a name and calls `done` once it has an answer; without it sounds
    // count as done at once.
    std::function<void(const std::string& file, const std::string& name, std::function<void()> done)> loadSound;
    // Connects the game portal for a node that carries both advert keys.
    std::function<void(const std::string& apiId, const std::string& apiKey)> connectAdverts;
    // Resolves a video link and calls `done` once it has an answer, with or without an address;
    // without it links count as done at once.
    std::function<void(const std::string& link, std::function<void()> done)> resolveVideo;

    // Cancels the run in progress (without its completion) and starts a new one. The completion
    // runs from a frame, never earlier than the next one.
    void LoadAssets(const pugi::xml_node& description, std::function<void()> onComplete,
                    double idleTimeoutMs = kDefaultIdleTimeoutMs, bool updateLoading = true);
    void Cancel();

    bool loading() const { return frameListener_ != 0; }
    int total() const { return total_; }
    int done() const { return done_; }

    // Moves the bar towards `target` by at most `step`.
    void UpdateLoadingPercent(double target, double step = 1);

private:
    void visit(const pugi::xml_node& element);
    bool pending(const std::string& name);
    void countDone(const std::string& name);
    std::function<void(const std::string&)> arrival();
    void restartIdleTimer();
    void onFrame();

    Stage& stage_;
    AssetCache& cache_;
    app::Liveness run_;                  // renewed by every run: answers of an earlier run change nothing
    std::map<std::string, bool> files_;  // name -> done
    int total_ = 0;
    int done_ = 0;
    int doneSeen_ = 0;
    bool gaveUp_ = false;
    double idleTimeoutMs_ = kDefaultIdleTimeoutMs;
    Stage::TimerId idleTimer_ = 0;
    Stage::ListenerId frameListener_ = 0;
    std::function<void()> onComplete_;
    bool driveBar_ = false;
    double barStart_ = 0;
    double barFactor_ = 0;
};

}  // namespace torvane
