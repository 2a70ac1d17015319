#include "scene/WatchedLoad.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace torvane {

WatchedLoad::WatchedLoad(Stage& stage, net::UrlLoader& urls, double timeoutMs, double timeoutStepMs,
                         double timeoutCapMs)
    : timeout(timeoutMs), stage_(stage), urls_(urls), timeoutStep_(timeoutStepMs), timeoutCap_(timeoutCapMs)
{}

WatchedLoad::~WatchedLoad()
{
    life_.end();
    finish();
}

void WatchedLoad::load(const std::string& url, Success onSuccess, Failure onFailure)
{
    url_ = url;
    onSuccess_ = std::move(onSuccess);
    onFailure_ = std::move(onFailure);
    completed_ = false;
    stalled_ = false;
    startAttempt();
}

void WatchedLoad::startAttempt()
{
    if (watch_ != 0) {
        stage_.cancelTimeout(watch_);
        watch_ = 0;
    }
    spdlog::debug("Set timeout {} {}", timeout, url_);
    if (timeout > 0) {
        armWatch(timeout);
    }
    if (timeout < timeoutCap_) {
        timeout = std::min(timeout + timeoutStep_, timeoutCap_);
    }
    ++attempts_;
    const app::Liveness::Watch alive = life_.watch();
    // The id is known only once load returns; the answer always comes later, from the loop.
    auto id = std::make_shared<net::RequestId>(0);
    *id = urls_.load(url_, [this, alive, id](const net::UrlResult& result) {
        if (alive.expired()) {
            return;
        }
        net::UrlResult copy = result;
        onAnswer(*id, copy);
    });
    current_ = *id;
    inFlight_.push_back(current_);
}

void WatchedLoad::armWatch(double ms)
{
    const app::Liveness::Watch alive = life_.watch();
    watch_ = stage_.setTimeout(ms, [this, alive] {
        if (alive.expired()) {
            return;
        }
        watch_ = 0;
        onWatch();
    });
}

void WatchedLoad::onWatch()
{
    if (completed_) {
        return;
    }
    if (numRetries > 0) {
        spdlog::debug("load url timeout ({} retries left): {}", numRetries, url_);
        --numRetries;
        startAttempt();
        return;
    }
    // The last attempt went quiet too: say so once and keep every attempt. A slow server may
    // still answer, and the first answer decides.
    if (!stalled_) {
        stalled_ = true;
        spdlog::warn("load url stalled, still waiting for an answer: {}", url_);
    }
}

void WatchedLoad::onAnswer(net::RequestId id, net::UrlResult& result)
{
    std::erase(inFlight_, id);
    if (completed_) {
        spdlog::debug("load url allready complete: {}", url_);
        return;
    }
    if (result.status == net::UrlStatus::Complete) {
        completed_ = true;
        finish();
        spdlog::debug("complete: {}", url_);
        // The handler may release this load; a copy outlives it.
        if (Success handler = onSuccess_) {
            handler(result);
        }
        return;
    }
    if (id != current_) {
        // An attempt already given up on failed; the current one may still answer.
        return;
    }
    if (numRetries > 0) {
        spdlog::debug("load url failed ({} retries left): {}", numRetries, url_);
        --numRetries;
        startAttempt();
        return;
    }
    completed_ = true;
    finish();
    report(onFailure_, result.errorText);
}

void WatchedLoad::report(const Failure& onFailure, const std::string& text)
{
    // The handler may release this load; a copy outlives it.
    if (Failure handler = onFailure) {
        handler(text);
    }
}

void WatchedLoad::finish()
{
    if (watch_ != 0) {
        stage_.cancelTimeout(watch_);
        watch_ = 0;
    }
    for (net::RequestId id : inFlight_) {
        urls_.cancel(id);
    }
    inFlight_.clear();
}

}  // namespace torvane
