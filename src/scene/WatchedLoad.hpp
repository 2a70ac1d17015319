#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Stage.hpp"
#include "platform/app/Liveness.hpp"
#include "platform/net/UrlLoader.hpp"

namespace torvane {

// The watchdog and retries behind the picture and model loaders. Each attempt is watched for
// `timeout` ms, which grows by `timeoutStep` while below `timeoutCap`; a quiet attempt or a
// failed one is retried while retries are left (the two share them). An attempt left behind
// still counts if it answers first. The outcome is reported once: the first answer or the last
// attempt's error. When the last attempt's watch runs out the load is traced as stalled, once,
// and the attempts in flight are kept: their own answer decides.
class WatchedLoad {
public:
    static constexpr int MAXIMUM_RETRIES = 2;

    using Success = std::function<void(net::UrlResult&)>;
    using Failure = std::function<void(const std::string& errorText)>;

    WatchedLoad(Stage& stage, net::UrlLoader& urls, double timeoutMs, double timeoutStepMs, double timeoutCapMs);
    ~WatchedLoad();
    WatchedLoad(const WatchedLoad&) = delete;
    WatchedLoad& operator=(const WatchedLoad&) = delete;

    int numRetries = MAXIMUM_RETRIES;
    double timeout;

    void load(const std::string& url, Success onSuccess, Failure onFailure);
    bool completed() const { return completed_; }
    const std::string& url() const { return url_; }
    int attempts() const { return attempts_; }
    // The last attempt's watch ran out with no answer yet.
    bool stalled() const { return stalled_; }

private:
    void startAttempt();
    void armWatch(double ms);
    void onWatch();
    void onAnswer(net::RequestId id, net::UrlResult& result);
    void finish();
    static void report(const Failure& onFailure, const std::string& text);

    Stage& stage_;
    net::UrlLoader& urls_;
    double timeoutStep_;
    double timeoutCap_;
    std::string url_;
    Success onSuccess_;
    Failure onFailure_;
    bool completed_ = false;
    bool stalled_ = false;
    int attempts_ = 0;
    Stage::TimerId watch_ = 0;
    net::RequestId current_ = 0;
    std::vector<net::RequestId> inFlight_;
    app::Liveness life_;
};

}  // namespace torvane
