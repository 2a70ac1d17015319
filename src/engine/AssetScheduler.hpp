#pragma once

#include "engine/Stage.hpp"
#include "platform/net/UrlLoader.hpp"

namespace torvane {

// The URL loader's timers on the engine's stage, so loads run on the same clock as the game.
class AssetScheduler final : public net::UrlLoader::Scheduler {
public:
    explicit AssetScheduler(Stage& stage) : stage_(stage) {}
    std::uint64_t setTimeout(double delayMs, std::function<void()> fn) override
    {
        return stage_.setTimeout(delayMs, std::move(fn));
    }
    void cancelTimeout(std::uint64_t id) override { stage_.cancelTimeout(id); }

private:
    Stage& stage_;
};

}  // namespace torvane
