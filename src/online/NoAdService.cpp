/*
 * Stands in for an advert platform by making components that load nothing. Each network ad gets a
 * zero-delay timer that reports a load error, while portal calls only change the stored id and
 * flag.
 */
#include "online/NoAdService.hpp"

#include <spdlog/spdlog.h>

namespace torvane {

// Expires the watches held by pending timers, which then do nothing.
NoAdService::~NoAdService() { life_.end(); }

std::shared_ptr<NetworkAd> NoAdService::makeNetworkAd(const std::string& publisherCode,
                                                      std::function<void()> onLoadComplete,
                                                      std::function<void()> onLoadError)
{
    auto ad = std::make_shared<NetworkAd>(publisherCode, std::move(onLoadComplete), std::move(onLoadError));
    spdlog::debug("ads: no ad network for publisher code {}", publisherCode);
    const app::Liveness::Watch alive = life_.watch();
    std::weak_ptr<NetworkAd> weak = ad;
    // Deferred so the caller holds the ad before its error callback runs; the weak pointer lets a
    // dropped ad die unreported.
    stage_.setTimeout(0, [alive, weak] {
        auto a = weak.lock();
        if (alive.expired() || !a || a->unloaded()) return;
        a->loadError();
    });
    return ad;
}

std::shared_ptr<PortalAd> NoAdService::makePortalAd() { return std::make_shared<PortalAd>(); }

void NoAdService::connectPortal(const std::string& apiId, const std::string&)
{
    // The key is a secret: it is neither kept nor traced.
    apiId_ = apiId;
    connected_ = true;
}

void NoAdService::disconnectPortal()
{
    connected_ = false;
    apiId_.clear();
}

}  // namespace torvane
