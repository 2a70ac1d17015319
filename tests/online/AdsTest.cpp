/*
 * Exercises the ads facade against a platform that records calls instead of showing ads. Setting
 * an ads id takes the ad-network path; setting a portal key while a portal id is present takes the
 * portal path, which connects first and then makes the ad. Both need a running game on a
 * non-desktop player. Results come back through the show, complete and error hooks, which the rig
 * collects in order. The last test covers the player's own service, which has no ads to give and
 * reports errors later.
 */
#include "online/Ads.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/support/EngineHarness.hpp"
#include "online/NoAdService.hpp"
#include "online/VideoRig.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

// Notes every call the facade makes of the device's ad platform.
struct RecordingPlatform : AdPlatform {
    // The callbacks travel into the ad and nothing fires by itself; a test calls loadComplete or
    // loadError on lastNetwork to play the network's part.
    std::shared_ptr<NetworkAd> makeNetworkAd(const std::string& code, std::function<void()> complete,
                                             std::function<void()> error) override
    {
        calls.push_back("network " + code);
        lastNetwork = std::make_shared<NetworkAd>(code, std::move(complete), std::move(error));
        return lastNetwork;
    }
    std::shared_ptr<PortalAd> makePortalAd() override
    {
        calls.push_back("portal ad");
        // The call is noted before the throw, so a refused attempt still appears in the list.
        if (failPortal) throw std::runtime_error("portal refused");
        return std::make_shared<PortalAd>();
    }
    void connectPortal(const std::string& id, const std::string& key) override
    {
        calls.push_back("connect " + id + " " + key);
        connected = true;
    }
    bool portalConnected() const override { return connected; }
    void disconnectPortal() override
    {
        calls.push_back("disconnect");
        connected = false;
    }

    std::vector<std::string> calls;
    std::shared_ptr<NetworkAd> lastNetwork;
    bool connected = false;
    bool failPortal = false;
};

struct AdsRig : EngineHarness {
    explicit AdsRig(std::string playerType = "Mobile")
    {
        engine->services().view = std::make_unique<LoggedSizedView>(&log, 800, 600);
        auto recording = std::make_unique<RecordingPlatform>();
        // The facade takes ownership in the next statement, so the raw pointer is taken first. It
        // stays valid only while the engine keeps this ads service.
        platform = recording.get();
        engine->services().ads = std::make_unique<Ads>(std::move(recording), std::move(playerType), engine.get());
        ads = static_cast<Ads*>(engine->services().ads.get());
        // The hooks capture this, so a rig must stay where it was constructed. Comparing addresses
        // checks that the facade passes itself and not a copy.
        ads->onShowAds = [this](Ads& facade) { hooks.push_back(&facade == ads ? "show" : "show other"); };
        ads->onLoadComplete = [this] { hooks.push_back("complete"); };
        ads->onLoadError = [this] { hooks.push_back("error"); };
        // The facade makes ads only while the game runs, so the rig starts playing once everything
        // is in place.
        engine->Play();
    }
    RecordingPlatform* platform = nullptr;
    Ads* ads = nullptr;
    std::vector<std::string> hooks;
};

using Lines = std::vector<std::string>;

TEST(AdsTest, TheAdNetworkPathMakesAComponentWithTheHooksAndShowsIt)
{
    AdsRig rig;
    rig.ads->setAdsId("pub-7");
    EXPECT_EQ(rig.platform->calls, Lines{"network pub-7"});
    // The show hook fires as soon as the component exists, before any load result.
    EXPECT_EQ(rig.hooks, Lines{"show"});
    ASSERT_EQ(rig.ads->ads(), rig.platform->lastNetwork);
    rig.platform->lastNetwork->loadError();
    rig.platform->lastNetwork->loadComplete();
    EXPECT_EQ(rig.hooks, (Lines{"show", "error", "complete"})) << "the component reports through the hooks";

    // The extra reference keeps the first component observable after the platform's lastNetwork
    // moves on to the second.
    auto first = rig.platform->lastNetwork;
    rig.ads->setAdsId("pub-8");
    EXPECT_FALSE(first->unloaded()) << "the ad-network path leaves the previous component alone";
    rig.ads->RemoveAds();
    EXPECT_TRUE(rig.platform->lastNetwork->unloaded());
    EXPECT_EQ(rig.ads->ads(), rig.platform->lastNetwork) << "a removed component stays held";
}

TEST(AdsTest, ThePortalPathConnectsReplacesSizesAndShows)
{
    AdsRig rig;
    rig.ads->setAdsId("pub-1");
    auto network = rig.platform->lastNetwork;
    rig.ads->setWidth(300);
    rig.ads->setHeight(0);
    // The early request is not remembered either: the portal ad made later still starts as Simple.
    rig.ads->setNgVideoAd(true);  // no portal ad yet: ignored
    rig.ads->setNgApiId("game-1");
    // The key is what starts the connection, so the id has to be set before it. The ad-network
    // component is unloaded on the way, and the show hook fires a second time.
    rig.ads->setNgApiKey("secret");
    EXPECT_EQ(rig.platform->calls, (Lines{"network pub-1", "connect game-1 secret", "portal ad"}));
    EXPECT_TRUE(network->unloaded()) << "the portal path removes the held component";
    EXPECT_EQ(rig.hooks, (Lines{"show", "show"}));
    auto* portal = dynamic_cast<PortalAd*>(rig.ads->ads().get());
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->width(), 300);
    EXPECT_EQ(portal->height(), 0) << "a size of 0 is not given";
    EXPECT_EQ(portal->adType(), "Simple");
    rig.ads->setNgVideoAd(true);
    EXPECT_EQ(portal->adType(), "Video");

    // The ad's display needs a parent before RemoveAds, otherwise the null parent checked below
    // would prove nothing.
    auto host = std::make_shared<display2d::Sprite>();
    host->addChild(portal->display());
    rig.ads->RemoveAds();
    EXPECT_EQ(portal->display()->parent(), nullptr);
    EXPECT_TRUE(portal->adRemoved());
}

TEST(AdsTest, APortalFailureCallsTheLoadErrorHook)
{
    AdsRig rig;
    rig.platform->failPortal = true;
    rig.ads->setNgApiId("game-1");
    // The exception from the platform must not escape the setter. It turns into one error hook,
    // with no show hook, and no ad is held.
    rig.ads->setNgApiKey("secret");
    EXPECT_EQ(rig.hooks, Lines{"error"});
    EXPECT_EQ(rig.ads->ads(), nullptr);
}

TEST(AdsTest, NothingIsMadeOnADesktopRuntimeOrWhileTheGameDoesNotRun)
{
    // Each pass closes one gate: a desktop player that is playing, then a mobile player that is
    // stopped. The direct NGConnect call has to respect both gates as well.
    for (const bool desktop : {true, false}) {
        AdsRig rig(desktop ? "Desktop" : "Mobile");
        if (!desktop) rig.engine->Stop();
        rig.ads->setAdsId("pub-1");
        rig.ads->setNgApiId("game-1");
        rig.ads->setNgApiKey("secret");
        rig.ads->NGConnect("game-1", "secret");
        EXPECT_TRUE(rig.platform->calls.empty()) << desktop;
        EXPECT_TRUE(rig.hooks.empty()) << desktop;
        EXPECT_EQ(rig.ads->ngApiKey(), "secret") << "the key is stored all the same";
    }
}

TEST(AdsTest, AKeyWithoutAnIdOnlyStoresTheKey)
{
    AdsRig rig;
    // With no id yet, setting the key connects nothing, and setting the id afterwards does not
    // make up for it. Callers that want a connection set the id first.
    rig.ads->setNgApiKey("secret");
    rig.ads->setNgApiId("game-1");
    EXPECT_TRUE(rig.platform->calls.empty());
    EXPECT_EQ(rig.ads->ngApiKey(), "secret");
}

TEST(AdsTest, SettersClampUpperBoundFirst)
{
    AdsRig rig;
    struct Case {
        const char* member;
        double value, stored;
    };
    // Each member is pushed past both ends: 5000 stops at 740 for width and 560 for height, 90 at
    // 60 for the timeout, and negative values become 0.
    const Case cases[] = {{"width", 5000, 740}, {"width", -5, 0},         {"height", 5000, 560},
                          {"height", -1, 0},    {"closeTimeout", 90, 60}, {"closeTimeout", -1, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.ads->setProperty(c.member, js::Value(c.value))) << c.member;
        EXPECT_EQ(rig.ads->getProperty(c.member).toNumber(), c.stored) << c.member << " " << c.value;
    }
    // Every ordered comparison with NaN is false, so neither bound replaces it and NaN is stored.
    rig.ads->setWidth(std::nan(""));
    EXPECT_TRUE(std::isnan(rig.ads->width())) << "NaN passes both bounds";
    rig.ads->setNgApiId("game-1");
    rig.ads->setNgApiKey("secret");
    EXPECT_EQ(static_cast<PortalAd&>(*rig.ads->ads()).width(), 0) << "and is not given to the portal ad";
}

TEST(AdsTest, CleanRestoresDefaultsAndDisconnectsThePortalItConnected)
{
    AdsRig rig;
    rig.ads->setWidth(200);
    rig.ads->setCloseTimeout(9);
    rig.ads->setNgApiId("game-1");
    rig.ads->setNgApiKey("secret");
    auto held = rig.ads->ads();
    rig.engine->Clean();
    EXPECT_EQ(rig.ads->width(), Ads::kWidth);
    EXPECT_EQ(rig.ads->height(), Ads::kHeight);
    EXPECT_EQ(rig.ads->closeTimeout(), Ads::kCloseTimeout);
    // Clean forgets the portal id but keeps the key and the held ad, so a later run needs only the
    // id and a fresh key assignment to connect.
    EXPECT_EQ(rig.ads->ngApiId(), "");
    EXPECT_EQ(rig.ads->ngApiKey(), "secret");
    EXPECT_EQ(rig.ads->ads(), held);
    EXPECT_EQ(rig.platform->calls.back(), "disconnect");
    EXPECT_FALSE(rig.ads->portalConnected());
    // The portal is already disconnected, so a second Clean must not disconnect it again; the
    // count stays at 1.
    rig.engine->Clean();
    EXPECT_EQ(std::count(rig.platform->calls.begin(), rig.platform->calls.end(), "disconnect"), 1);
}

TEST(AdsTest, AssetLoadingConnectsThePortalForNodesWithBothKeys)
{
    AdsRig rig;
    pugi::xml_document doc;
    // The second node lacks a key and is skipped. The first one only connects: no portal ad is
    // made while assets load.
    doc.load_string(R"(<Plintor guid="g">
        <Ads ngApiId="game-1" ngApiKey="k1"/>
        <Ads ngApiId="game-2"/>
    </Plintor>)");
    rig.engine->LoadAssets(doc.child("Plintor"), [] {});
    EXPECT_EQ(rig.platform->calls, Lines{"connect game-1 k1"});
}

TEST(AdsTest, ScriptsSetTheHooksAndReceiveTheFacade)
{
    AdsRig rig;
    js::Heap heap;
    heap.defineGlobal("ads", rig.ads->wrapper(heap));
    // The width is assigned before adsId, because assigning the id makes the ad and calls
    // onShowAds right away.
    heap.evaluate(R"(
        var shown = [], errors = 0;
        ads.onShowAds = function (facade) { shown.push(facade === ads); };
        ads.onLoadError = function () { errors++; };
        ads.width = 5000;
        ads.adsId = "pub-3";
    )");
    // A single "true" means that the hook ran once and that the facade reached the script as the
    // same object as the global, not as a new wrapper.
    EXPECT_EQ(heap.evaluate("shown.join()").toString(), "true");
    EXPECT_EQ(heap.evaluate("ads.width").toNumber(), 740);
    EXPECT_EQ(heap.evaluate("ads.ads.publisherCode").toString(), "pub-3");
    rig.platform->lastNetwork->loadError();
    EXPECT_EQ(heap.evaluate("errors").toNumber(), 1);
}

TEST(AdsTest, ThePlayersAdServiceReportsALoadErrorOnTheNextTurn)
{
    EngineHarness h;
    NoAdService service(h.stage);
    int errors = 0;
    auto ad = service.makeNetworkAd(
        "pub-1", [] {}, [&] { ++errors; });
    // The caller gets the ad back before any callback runs, so it can store or unload it first;
    // one turn of the stage then delivers the error.
    EXPECT_EQ(errors, 0) << "never from inside the call";
    h.stage.advance(1);
    EXPECT_EQ(errors, 1);
    auto unloaded = service.makeNetworkAd(
        "pub-2", [] {}, [&] { ++errors; });
    // Unloading before the turn cancels the pending report, so the count stays at 1.
    unloaded->unload();
    h.stage.advance(1);
    EXPECT_EQ(errors, 1) << "an unloaded ad reports nothing";

    service.connectPortal("game-1", "secret");
    EXPECT_TRUE(service.portalConnected());
    service.disconnectPortal();
    EXPECT_FALSE(service.portalConnected());
}

}  // namespace
}  // namespace torvane::testing
