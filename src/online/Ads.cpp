/*
 * Creates adverts by one of two routes and tells the host through onShowAds when one is ready to
 * place. setAdsId takes the network route; setNgApiKey takes the portal route, connecting first
 * and then removing the earlier component, and needs the id set beforehand. Both store their
 * result in ads_, which RemoveAds and setNgVideoAd inspect by kind before casting. Clean restores
 * the sizes and closes a portal connection but leaves the component alone.
 */
#include "online/Ads.hpp"

#include <spdlog/spdlog.h>

#include "engine/TorvaneEngine.hpp"
#include "platform/js/Callable.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane {

namespace {

// Upper bound first, then the lower one: NaN passes both and is kept.
double clampUpperFirst(double value, double lower, double upper)
{
    // With bounds 0 and -60, a value of 380 first drops to -60 and then rises to 0, so the lower
    // bound wins when the two cross.
    if (value > upper) value = upper;
    if (value < lower) value = lower;
    return value;
}

std::function<void()> hookOf(const js::Value& fn)
{
    // Anything but a function gives an empty hook, which is how a script clears one.
    if (!fn.isFunction()) return {};
    return [callable = js::Callable(fn)] { callable(); };
}

}  // namespace

Ads::Ads(std::unique_ptr<AdPlatform> platform, std::string playerType, TorvaneEngine* engine)
    : platform_(std::move(platform)), playerType_(std::move(playerType)), engine_(engine)
{
    Clean();
}

TorvaneEngine* Ads::engine() const { return engine_ ? engine_ : TorvaneEngine::GetEngine(); }

bool Ads::skipped() const
{
    // Looked up at each call, so a facade made before the engine runs starts working once it does.
    const TorvaneEngine* e = engine();
    return playerType_ == "Desktop" || !e || !e->running();
}

void Ads::showAds()
{
    if (onShowAds) onShowAds(*this);
}

void Ads::setAdsId(const std::string& code)
{
    // The load hooks are copied into the call below, so they must be set before the code; one
    // assigned later does not reach this ad.
    if (skipped()) return;
    // The previous component stays where the host put it: only the portal path removes one.
    ads_ = platform_->makeNetworkAd(code, onLoadComplete, onLoadError);
    showAds();
}

void Ads::setNgApiKey(const std::string& key)
{
    // The key is stored even when no advert follows, so the getter returns it on a skipped runtime
    // too. Setting the id alone starts nothing.
    ngApiKey_ = key;
    if (skipped() || ngApiId_.empty() || key.empty()) return;
    try {
        NGConnect(ngApiId_, key);
        // Runs before the new advert exists: if making that one throws, the old one is already
        // removed although ads_ still points to it.
        if (ads_) RemoveAds();
        auto ad = platform_->makePortalAd();
        // Stored before showAds so that the host's hook finds the new component through ads().
        ads_ = ad;
        // A size of 0, or NaN, is not passed on, and the advert keeps its own.
        if (width_ > 0) ad->setWidth(width_);
        if (height_ > 0) ad->setHeight(height_);
        // Inside the try, so a standard exception thrown by the host's hook is also logged and
        // reported through onLoadError.
        showAds();
    } catch (const std::exception& error) {
        spdlog::warn("ads: the portal advert failed: {}", error.what());
        if (onLoadError) onLoadError();
    }
}

void Ads::setNgVideoAd(bool video)
{
    if (ads_ && ads_->kind() == AdComponent::Kind::Portal)
        static_cast<PortalAd&>(*ads_).setAdType(video ? "Video" : "Simple");
}

void Ads::NGConnect(const std::string& apiId, const std::string& apiKey)
{
    if (skipped() || apiId.empty() || apiKey.empty()) return;
    // Set before connecting, so that Clean still asks the platform about the connection if the
    // call throws.
    portalConnected_ = true;
    platform_->connectPortal(apiId, apiKey);
}

void Ads::RemoveAds()
{
    if (!ads_) return;
    if (ads_->kind() == AdComponent::Kind::Network) {
        static_cast<NetworkAd&>(*ads_).unload();
    } else {
        auto& portal = static_cast<PortalAd&>(*ads_);
        // The display has no parent when the host never placed it or has already taken it off.
        if (portal.display()->parent()) portal.display()->removeFromParent();
        portal.removeAd();
    }
}

void Ads::Clean()
{
    width_ = kWidth;
    height_ = kHeight;
    closeTimeout_ = kCloseTimeout;
    // The key survives, but setting a key makes no advert until an id is given again.
    ngApiId_.clear();
    if (portalConnected_) {
        portalConnected_ = false;
        // The platform is asked as well, because the flag records only that a connection was
        // requested.
        if (platform_->portalConnected()) platform_->disconnectPortal();
    }
}

void Ads::setWidth(double width)
{
    TorvaneEngine* e = engine();
    const double view = e && e->services().view ? e->services().view->width() : 0;
    // A view 800 wide limits the width to 740. Without a view the upper bound is -60 and the
    // result is 0, so a size set before the view exists is lost.
    width_ = clampUpperFirst(width, 0, view - 60);
}

void Ads::setHeight(double height)
{
    TorvaneEngine* e = engine();
    const double view = e && e->services().view ? e->services().view->height() : 0;
    height_ = clampUpperFirst(height, 0, view - 40);
}

void Ads::setCloseTimeout(double seconds) { closeTimeout_ = clampUpperFirst(seconds, 0, kMaxCloseTimeout); }

const js::ClassTable& Ads::table()
{
    static const js::ClassTable t = [] {
        js::ClassBuilder<Ads> b("Ads");
        b.readOnly("ads", [](Ads& a) { return static_cast<js::ScriptObject*>(a.ads().get()); })
            .property("width", &Ads::width, &Ads::setWidth)
            .property("height", &Ads::height, &Ads::setHeight)
            .property("closeTimeout", &Ads::closeTimeout, &Ads::setCloseTimeout)
            .property(
                "ngApiId", [](Ads& a) { return a.ngApiId(); }, [](Ads& a, std::string id) { a.setNgApiId(id); })
            .property(
                "ngApiKey", [](Ads& a) { return a.ngApiKey(); }, [](Ads& a, std::string key) { a.setNgApiKey(key); })
            .writeOnly("ngVideoAd", &Ads::setNgVideoAd)
            .writeOnly("adsId", [](Ads& a, std::string code) { a.setAdsId(code); })
            .writeOnly("onShowAds",
                       [](Ads& a, js::Value fn) {
                           // Cleared first, so a value that is not a function leaves no hook
                           // behind.
                           a.onShowAds = {};
                           if (!fn.isFunction()) return;
                           a.onShowAds = [callable = js::Callable(fn)](Ads& ads) {
                               // The script's function receives this facade as its single
                               // argument.
                               const js::Value self = js::detail::Convert<Ads*>::to(&ads);
                               callable({&self, 1});
                           };
                       })
            .writeOnly("onLoadComplete", [](Ads& a, js::Value fn) { a.onLoadComplete = hookOf(fn); })
            .writeOnly("onLoadError", [](Ads& a, js::Value fn) { a.onLoadError = hookOf(fn); })
            .method("NGConnect", [](Ads& a, std::string id, std::string key) { a.NGConnect(id, key); })
            .method("RemoveAds", &Ads::RemoveAds)
            .method("Clean", &Ads::Clean);
        return b.build();
    }();
    return t;
}

}  // namespace torvane
