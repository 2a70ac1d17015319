#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/app/Liveness.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/raster/PictureBudget.hpp"
#include "scene/WatchedLoad.hpp"

namespace torvane {

// The loader behind every picture the engine fetches (`MyLoader`): the address through the
// URL loader with the watchdog and retries of WatchedLoad, watched for 5000, 10000 and
// 10000 ms, then decoded. Reports once, through `onComplete` or `onError`.
class PictureLoader {
public:
    static constexpr double kFirstTimeoutMs = 5000;
    static constexpr double kTimeoutStepMs = 5000;
    static constexpr double kTimeoutCapMs = 10000;

    // `policyFileUrl` is the cross-domain policy address of the configured web host, or empty.
    // With a budget, a picture past it fails like one that does not decode.
    PictureLoader(Stage& stage, net::UrlLoader& urls, std::string policyFileUrl = {},
                  std::shared_ptr<raster::PictureBudget> budget = nullptr);
    ~PictureLoader() { life_.end(); }
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    int numRetries() const { return watch_.numRetries; }
    void setNumRetries(int retries) { watch_.numRetries = retries < 0 ? 0 : retries; }
    double timeout() const { return watch_.timeout; }
    void setTimeout(double ms) { watch_.timeout = ms; }
    bool completed() const { return watch_.completed(); }
    int attempts() const { return watch_.attempts(); }
    bool stalled() const { return watch_.stalled(); }

    std::function<void(std::shared_ptr<raster::Picture>)> onComplete;
    // The error text; a picture that arrived but does not decode ends here too.
    std::function<void(const std::string&)> onError;

    // The picture is decoded away from the frame loop; the report comes on the loop.
    void load(const std::string& url);

private:
    Stage& stage_;
    app::Liveness life_;
    net::UrlLoader& urls_;
    std::string policyFileUrl_;
    std::shared_ptr<raster::PictureBudget> budget_;
    WatchedLoad watch_;
};

using MyLoader = PictureLoader;

}  // namespace torvane
