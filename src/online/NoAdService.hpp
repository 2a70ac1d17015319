#pragma once

#include <memory>
#include <string>

#include "engine/Stage.hpp"
#include "online/AdPlatform.hpp"
#include "platform/app/Liveness.hpp"

namespace torvane {

// The player's own advert platform: it has no ad network and no portal service. Components are
// made as on a device, but nothing loads: a network ad reports a load error on the next turn of
// the loop, so a host waiting for it is not left waiting. The portal client keeps its session
// (id and connected flag) without any request.
class NoAdService final : public AdPlatform {
public:
    explicit NoAdService(Stage& stage) : stage_(stage) {}
    ~NoAdService() override;

    std::shared_ptr<NetworkAd> makeNetworkAd(const std::string& publisherCode, std::function<void()> onLoadComplete,
                                             std::function<void()> onLoadError) override;
    std::shared_ptr<PortalAd> makePortalAd() override;
    void connectPortal(const std::string& apiId, const std::string& apiKey) override;
    bool portalConnected() const override { return connected_; }
    void disconnectPortal() override;

    const std::string& portalApiId() const { return apiId_; }

private:
    Stage& stage_;
    bool connected_ = false;
    std::string apiId_;
    app::Liveness life_;
};

}  // namespace torvane
