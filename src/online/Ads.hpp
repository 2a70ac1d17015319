#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/services/AdsService.hpp"
#include "online/AdPlatform.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

class TorvaneEngine;

// The advert facade (`engine.ads`): makes, sizes and replaces the advert component and hands
// itself to the host through `onShowAds`; placing the component and closing it are the host's.
// Two paths: an ad network's ad for a publisher code (`adsId`), and a game portal's advert once
// its client API is connected with an id and a key (`ngApiId`, then `ngApiKey`). Neither does
// anything on a "Desktop" runtime or while the game is not running.
class Ads final : public js::ScriptObject, public AdsService {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    static constexpr double kWidth = 380;
    static constexpr double kHeight = 330;
    static constexpr double kCloseTimeout = 5;
    static constexpr double kMaxCloseTimeout = 60;

    // Without an engine the facade reaches the engine made last, at each call. `playerType` is
    // the runtime's player-type text.
    Ads(std::unique_ptr<AdPlatform> platform, std::string playerType, TorvaneEngine* engine = nullptr);

    // Host hooks.
    std::function<void(Ads&)> onShowAds;
    std::function<void()> onLoadComplete;
    std::function<void()> onLoadError;

    void setAdsId(const std::string& code);
    const std::string& ngApiKey() const { return ngApiKey_; }
    void setNgApiKey(const std::string& key);
    const std::string& ngApiId() const { return ngApiId_; }
    void setNgApiId(const std::string& id) { ngApiId_ = id; }
    void setNgVideoAd(bool video);
    void NGConnect(const std::string& apiId, const std::string& apiKey) override;
    void RemoveAds();
    void Clean();

    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);
    double closeTimeout() const { return closeTimeout_; }
    void setCloseTimeout(double seconds);

    // The component made last, or null.
    const std::shared_ptr<AdComponent>& ads() const { return ads_; }
    bool portalConnected() const { return portalConnected_; }

    // The engine's seam.
    void clean() override { Clean(); }
    js::ScriptObject* scriptObject() override { return this; }

    void attach(TorvaneEngine& engine) override { engine_ = &engine; }

private:
    bool skipped() const;
    TorvaneEngine* engine() const;
    void showAds();

    std::unique_ptr<AdPlatform> platform_;
    std::string playerType_;
    TorvaneEngine* engine_;
    std::shared_ptr<AdComponent> ads_;
    double width_ = kWidth;
    double height_ = kHeight;
    double closeTimeout_ = kCloseTimeout;
    std::string ngApiId_;
    std::string ngApiKey_;
    bool portalConnected_ = false;
};

}  // namespace torvane
