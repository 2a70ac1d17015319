/*
 * Sends touches and hovers in surface pixels through the harness to a Probe on frontLayer1 and
 * checks which script events its listeners hear. A pixel is turned into design units through the
 * layer's viewport, the object's quad decides the hit, and the play state decides whether the
 * layer takes the touch. Input goes in first and a frame follows before the result is read. The
 * last tests cover the units of rotation and of the real coordinates.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/support/OverlayHarness.hpp"
#include "overlay/support/Probe.hpp"

namespace torvane::testing {
namespace {

using Log = std::vector<std::string>;

// Logs the script event name it was registered for.
struct NamedEvent : EventObject {
    NamedEvent(Log* log, std::string name) : log(log), name(std::move(name)) {}
    void event(const js::Value*) override { log->push_back(name); }
    // Borrowed, so the log must outlive any firing of the event.
    Log* log;
    std::string name;
};

// The layers cover a 640 x 360 view at (0, 60) of the surface: design point = 2 * (pixel - (0, 60)).
// The object's quad covers design (200..300, 200..300), pixels (100..150, 160..210).
class MySpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.front->setViewport({0, 60, 640, 360});
        h.back->setViewport({0, 60, 640, 360});
        sprite = std::make_shared<Probe>(nullptr, "", h.engine.get());
        sprite->setX(200);
        sprite->setY(200);
        h.engine->Add2DObject(1, sprite, h.frontLayer1);
    }
    // Makes a separate event object for each name, because a sprite keeps just one registration
    // per object; a shared one would leave eight of the nine names unheard.
    void listenAll()
    {
        for (const char* name : {"Mouse Over", "Mouse Out", "Mouse Up", "Mouse Down", "Mouse Move", "Click",
                                 "Touch End", "Touch Begin", "Touch Move"}) {
            auto e = std::make_shared<NamedEvent>(&log, name);
            events.push_back(e);
            sprite->AddEventListener(name, e);
        }
    }

    OverlayHarness h;
    std::shared_ptr<Probe> sprite;
    std::vector<EventObjectPtr> events;
    Log log;
};

TEST_F(MySpriteTest, TouchPhasesGiveTheScriptEventNamesInOrder)
{
    h.engine->Play();
    listenAll();
    // One input with the events it must cause. Pixel (125, 185) is design (250, 250), the middle
    // of the object; (400, 300) is design (800, 480), well off it.
    struct Step {
        char action;  // d down, m move, u up, h hover
        float px, py;
        Log fired;
    };
    // A held touch repeats the whole press set on each move, Mouse Down and Touch Begin included,
    // and stays with the object it began on. Hover gives just Mouse Over on entering and Mouse Out
    // on leaving.
    const std::vector<Step> steps{
        {'d', 125, 185, {"Mouse Out", "Mouse Down", "Mouse Move", "Touch Begin", "Touch Move"}},
        {'m', 130, 190, {"Mouse Out", "Mouse Down", "Mouse Move", "Touch Begin", "Touch Move"}},
        {'m',
         400,
         300,
         {"Mouse Out", "Mouse Down", "Mouse Move", "Touch Begin", "Touch Move"}},  // off it: still its touch
        {'u', 400, 300, {"Mouse Out", "Mouse Up", "Click", "Touch End"}},
        {'h', 125, 185, {"Mouse Over"}},
        {'h', 400, 300, {"Mouse Out"}},
        {'d', 400, 300, {}},  // began off the object
        {'m', 125, 185, {}},
        {'u', 125, 185, {}},
    };
    for (const Step& s : steps) {
        log.clear();
        if (s.action == 'd') h.down(s.px, s.py);
        if (s.action == 'u') h.up(s.px, s.py);
        // Both letters send the same move; whether it drags or hovers depends on a touch being
        // down from an earlier step, so the steps can't be reordered freely.
        if (s.action == 'm' || s.action == 'h') h.move(s.px, s.py);
        h.frame();
        Log sorted = log;
        Log expected = s.fired;
        // Sorting both sides checks which events fire and how many times, but not their order
        // within a step.
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << s.action << " at " << s.px << "," << s.py;
    }
}

TEST_F(MySpriteTest, DesignCoordinatesDecideTheHit)
{
    h.engine->Play();
    auto click = std::make_shared<NamedEvent>(&log, "Click");
    sprite->AddEventListener("Click", click);
    // Pixel (149, 209) is design (298, 298): inside; pixel (151, 160) is design (302, 200): outside.
    for (auto [px, py, hits] :
         {std::tuple{149.f, 209.f, 1u}, std::tuple{151.f, 160.f, 0u}, std::tuple{100.f, 159.f, 0u}}) {
        log.clear();
        // Press and release both arrive before the one frame and still make a single Click. The
        // third pixel, (100, 159), is design (200, 198), just above the top edge.
        h.down(px, py);
        h.up(px, py);
        h.frame();
        EXPECT_EQ(log.size(), hits) << px << "," << py;
    }
}

TEST_F(MySpriteTest, OneListenerPerEventFunction)
{
    h.engine->Play();
    auto e = std::make_shared<NamedEvent>(&log, "first");
    sprite->AddEventListener("Click", e);
    // The object is already registered for Click, so this second name adds nothing.
    sprite->AddEventListener("Mouse Over", e);
    // An unknown event name is dropped and does not count as a listener.
    sprite->AddEventListener("No Such Event", std::make_shared<NamedEvent>(&log, "unknown"));
    EXPECT_EQ(sprite->listenerCount(), 1u);
    // The hover and the click would log "first" twice if both names had been registered.
    h.move(125, 185);
    h.down(125, 185);
    h.up(125, 185);
    h.frame();
    EXPECT_EQ(log, (Log{"first"}));
}

TEST_F(MySpriteTest, ListenerAddedInStopWaitsForPlayAndRunsOnceAfterPauseAndPlay)
{
    auto e = std::make_shared<CountingEvent>();
    sprite->AddEventListener("Touch Begin", e);
    h.engine->EnableEdit(true);  // frontLayer1 draws and takes touches, but the listener waits
    h.down(125, 185);
    h.frame();
    h.up(125, 185);
    h.frame();
    EXPECT_EQ(e->calls, 0);
    h.engine->EnableEdit(false);
    h.engine->Play();
    // Going through Pause and Play again must not attach the listener a second time, or one touch
    // would be counted twice.
    h.engine->Pause();
    h.engine->Play();
    h.down(125, 185);
    h.frame();
    EXPECT_EQ(e->calls, 1);
}

TEST_F(MySpriteTest, PausedLayerTakesNoTouchesWhileTheDialogLayerDoes)
{
    h.engine->Play();
    auto game = std::make_shared<CountingEvent>();
    sprite->AddEventListener("Touch Begin", game);
    auto dialog = std::make_shared<Probe>(nullptr, "", h.engine.get());
    // Same place as the game object, so the one touch at design (250, 250) lies on both.
    dialog->setX(200);
    dialog->setY(200);
    h.frontLayer3->AddComponnet(9, dialog);
    auto onDialog = std::make_shared<CountingEvent>();
    dialog->AddEventListener("Touch Begin", onDialog);
    h.engine->Pause();
    h.down(125, 185);
    h.frame();
    EXPECT_EQ(game->calls, 0);
    EXPECT_EQ(onDialog->calls, 1);
}

TEST_F(MySpriteTest, TouchStartingOnAStoppedLayerReachesNothingAfterItStarts)
{
    h.engine->Play();
    auto e = std::make_shared<CountingEvent>();
    sprite->AddEventListener("Touch End", e);
    h.engine->Pause();
    h.down(125, 185);
    h.frame();
    h.engine->Play();
    // The press came while the layer was paused, so this release belongs to no touch the object
    // knows, even though the layer now runs.
    h.up(125, 185);
    h.frame();
    EXPECT_EQ(e->calls, 0);
}

TEST_F(MySpriteTest, ObjectWithoutComponentIgnoresRegistrations)
{
    auto plain = std::make_shared<MySprite>(h.engine.get());
    // The registration is dropped, not kept for a component that might come later.
    plain->AddEventListener("Click", std::make_shared<CountingEvent>());
    EXPECT_EQ(plain->listenerCount(), 0u);
}

TEST_F(MySpriteTest, RotationIsDegreesOutsideAndRadiansInTheDisplayList)
{
    sprite->setRotation(90);
    EXPECT_NEAR(sprite->rotation(), 90, 1e-9);
    EXPECT_NEAR(sprite->display()->rotation(), 3.141592653589793 / 2, 1e-12);
    // With y pointing down, a quarter turn takes (x, y) to (-y, x): the quad's 0..100 across
    // becomes -100..0, so its box starts at 200 - 100 = 100 while the top stays at 200.
    const auto b = sprite->display()->bounds();  // the 100 x 100 quad turned about its corner
    EXPECT_NEAR(b.x, 100, 1e-9);
    EXPECT_NEAR(b.y, 200, 1e-9);
}

TEST(MySpriteRealTest, RealUnitsScaleByTheViewAgainstTheDesignSize)
{
    // 1920 / 1280 and 1080 / 720 are both 1.5, so 640 becomes 960 and 360 becomes 540; setting a
    // real x divides instead, 480 / 1.5 = 320.
    OverlayHarness h(1920, 1080);
    auto s = std::make_shared<Probe>(nullptr, "", h.engine.get());
    h.engine->Add2DObject(1, s, h.frontLayer1);
    s->setX(640);
    s->setY(360);
    EXPECT_DOUBLE_EQ(s->realX(), 960);
    EXPECT_DOUBLE_EQ(s->realY(), 540);
    s->setRealX(480);
    EXPECT_DOUBLE_EQ(s->x(), 320);
}

}  // namespace
}  // namespace torvane::testing
