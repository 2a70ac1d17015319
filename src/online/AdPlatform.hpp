#pragma once

#include <memory>
#include <string>

#include "online/NetworkAd.hpp"
#include "online/PortalAd.hpp"

namespace torvane {

// What the advert facade needs of the device: an ad network that makes in-game ads for a
// publisher code, and a game portal's client API with its advert component.
class AdPlatform {
public:
    virtual ~AdPlatform() = default;
    virtual std::shared_ptr<NetworkAd> makeNetworkAd(const std::string& publisherCode,
                                                     std::function<void()> onLoadComplete,
                                                     std::function<void()> onLoadError) = 0;
    // Throws when the portal cannot make one.
    virtual std::shared_ptr<PortalAd> makePortalAd() = 0;
    virtual void connectPortal(const std::string& apiId, const std::string& apiKey) = 0;
    virtual bool portalConnected() const = 0;
    virtual void disconnectPortal() = 0;
};

}  // namespace torvane
