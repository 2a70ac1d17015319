/*
 * Checks what an overlay layer keeps and when it runs. A layer finds objects by id and by name,
 * while what is on screen depends on the display tree under its root, and the tests show where the
 * two can differ. The engine starts, stops, cleans and draws the layers by play state, with
 * frontLayer3, the dialog layer, going its own way. Probes write their calls to a shared log, and
 * a layer's juggler clock shows whether it was drawn.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/OverlayLayerSprite.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "overlay/support/Probe.hpp"

namespace torvane::testing {
namespace {

using Log = std::vector<std::string>;

class OverlayLayerTest : public ::testing::Test {
protected:
    // The tag heads each log entry, as in "second.Play", so one log can tell several objects
    // apart.
    std::shared_ptr<Probe> probe(const std::string& tag) { return std::make_shared<Probe>(&log, tag, h.engine.get()); }
    // Asks the display tree, not the registry: an object may be on screen with no id leading to
    // it.
    static bool onTree(OverlayLayer& layer, const MySprite& s) { return s.display()->parent() == &layer.root(); }

    OverlayHarness h;
    Log log;
};

TEST_F(OverlayLayerTest, SecondObjectUnderOneIdTakesTheRegistryWhileBothStayOnScreen)
{
    auto first = probe("first");
    auto second = probe("second");
    OverlayLayer& layer = *h.frontLayer1;
    layer.AddComponnet(5, first, "a");
    // Takes over id 5 in the registry but does not remove the first object's display.
    layer.AddComponnet(5, second, "b");
    EXPECT_EQ(layer.GetComponent(5), second);
    EXPECT_TRUE(onTree(layer, *first));
    EXPECT_TRUE(onTree(layer, *second));

    // Start, stop and resize go through the registry, so the first object hears none of them
    // although it is still shown.
    layer.start();
    layer.stop();
    layer.Resize(1280, 720);
    EXPECT_EQ(log, (Log{"second.Play", "second.Stop", "second.redraw"}));

    // Frees id 5 without handing it back to the first object, which stays on screen and can no
    // longer be found by id.
    layer.RemoveComponnet(5, "b");
    EXPECT_FALSE(onTree(layer, *second));
    EXPECT_TRUE(onTree(layer, *first));
    EXPECT_EQ(layer.GetComponent(5), nullptr);
}

TEST_F(OverlayLayerTest, NameLookupIgnoresCase)
{
    auto a = probe("a");
    auto b = probe("b");
    h.frontLayer1->AddComponnet(1, a, "player");
    h.frontLayer1->AddComponnet(2, b, "Score Panel");
    EXPECT_EQ(h.frontLayer1->GetComponentByName("PLAYER"), a);
    EXPECT_EQ(h.frontLayer1->GetComponentByName("score panel"), b);
    EXPECT_EQ(h.frontLayer1->GetComponentByName("nobody"), nullptr);
    EXPECT_EQ(h.engine->Get2DObjectByName("Player", *h.frontLayer1), a);
}

TEST_F(OverlayLayerTest, RemovingAnIdKeepsTheNameEntryOfAnotherObject)
{
    auto old = probe("old");
    auto now = probe("now");
    OverlayLayer& layer = *h.frontLayer1;
    layer.AddComponnet(1, old, "hero");
    // The name now leads to this object, while id 1 still leads to the old one.
    layer.AddComponnet(2, now, "hero");
    // The name entry is dropped only if it belongs to the object being removed; otherwise the
    // newer object could no longer be found by name.
    layer.RemoveComponnet(1, "hero");
    EXPECT_EQ(layer.GetComponentByName("hero"), now);
    EXPECT_EQ(layer.GetComponent(1), nullptr);
    EXPECT_EQ(layer.GetComponent(2), now);
}

TEST_F(OverlayLayerTest, RemovingAnUnregisteredIdChangesNothing)
{
    auto a = probe("a");
    h.frontLayer1->AddComponnet(1, a, "a");
    // The id decides: with nothing under 9, the valid name alone removes nothing.
    h.frontLayer1->RemoveComponnet(9, "a");
    EXPECT_EQ(h.frontLayer1->GetComponentByName("a"), a);
    EXPECT_TRUE(onTree(*h.frontLayer1, *a));
}

TEST_F(OverlayLayerTest, Remove2DObjectUnregistersHidesAndReleases)
{
    auto a = probe("a");
    a->setId(7);
    a->setName("Ship");
    h.engine->Add2DObject(7, a, h.frontLayer1);
    EXPECT_EQ(a->layer(), h.frontLayer1);
    // The call gets just the object, so its id, name and layer must be set for the entries to be
    // found. Unlike a layer's Clean, it also releases the display's children.
    h.engine->Remove2DObject(a);
    EXPECT_EQ(h.frontLayer1->GetComponent(7), nullptr);
    EXPECT_EQ(h.frontLayer1->GetComponentByName("ship"), nullptr);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->display()->parent(), nullptr);
    EXPECT_EQ(a->display()->numChildren(), 0u);  // released
}

TEST_F(OverlayLayerTest, ALayerDrawsAfterItsLastRemovalUntilItsNextClean)
{
    h.engine->Play();
    OverlayLayer& layer = *h.frontLayer1;
    auto a = probe("a");
    layer.AddComponnet(1, a);
    layer.RemoveComponnet(1);
    // Stays true with no object left, so it can't be used as a test for an empty layer; Clean
    // resets it.
    EXPECT_TRUE(layer.hasComponents());
    h.frame(100);
    // The clock counts seconds, so a drawn frame of 100 ms adds 0.1 and a skipped one adds
    // nothing.
    const double drawn = layer.stage().juggler().elapsed();
    h.frame(100);
    EXPECT_NEAR(layer.stage().juggler().elapsed() - drawn, 0.1, 1e-9);
    layer.Clean();
    h.frame(100);
    EXPECT_NEAR(layer.stage().juggler().elapsed() - drawn, 0.1, 1e-9);
}

// Which layers advance their clock over one engine frame in each state.
TEST_F(OverlayLayerTest, DrawRuleByPlayState)
{
    struct Case {
        const char* state;
        bool autoLayersDraw;
    };
    // Stop is the one state in which these three layers stand still. A paused layer still draws,
    // even though it takes no touches.
    for (const Case c : {Case{"Stop", false}, Case{"Play", true}, Case{"Pause", true}, Case{"edit", true}}) {
        // A new harness for each state, so the clocks begin at 0 and no earlier state carries
        // over.
        OverlayHarness fresh;
        for (OverlayLayer* l : {fresh.backLayer1, fresh.frontLayer1, fresh.frontLayer2}) {
            // A layer that never had an object is not drawn; frontLayer1 starts out that way and
            // would fail the drawing states.
            l->AddComponnet(1, std::make_shared<Probe>());
        }
        const std::string state = c.state;
        if (state == "Play") fresh.engine->Play();
        if (state == "Pause") fresh.engine->Pause();
        if (state == "edit") fresh.engine->EnableEdit(true);
        // Every layer drew once at start-up, at time 0.
        fresh.frame(10);
        fresh.frame(40);
        for (OverlayLayer* l : {fresh.backLayer1, fresh.frontLayer1, fresh.frontLayer2}) {
            EXPECT_NEAR(l->stage().juggler().elapsed(), c.autoLayersDraw ? 0.05 : 0.0, 1e-9) << c.state;
        }
        // The dialog layer draws in all four states, even in Stop: 10 + 40 ms give 0.05 s.
        EXPECT_NEAR(fresh.frontLayer3->stage().juggler().elapsed(), 0.05, 1e-9) << c.state;
    }
}

TEST_F(OverlayLayerTest, EditModeDrawsNothingOfASetThatIsNotShown)
{
    h.engine->EnableEdit(true);
    // Hiding the set outranks the draw rule, even for the dialog layer.
    h.front->show = false;
    h.frame(10);
    h.frame(40);
    EXPECT_EQ(h.frontLayer3->stage().juggler().elapsed(), 0.0);
}

TEST_F(OverlayLayerTest, CleanEmptiesTheSelfManagedLayersAndKeepsTheDialogLayer)
{
    auto game = probe("game");
    auto controls = probe("controls");
    auto dialog = probe("dialog");
    h.frontLayer1->AddComponnet(1, game, "game");
    h.frontLayer2->AddComponnet(0, controls);
    h.frontLayer3->AddComponnet(2, dialog, "dialog");
    h.engine->Clean();
    EXPECT_EQ(h.frontLayer1->GetComponent(1), nullptr);
    EXPECT_FALSE(h.frontLayer1->hasComponents());
    EXPECT_EQ(game->display()->parent(), nullptr);
    // The child is still there, so a cleaned object could be added again as it is.
    EXPECT_EQ(game->display()->numChildren(), 1u);  // detached, not released
    EXPECT_EQ(h.frontLayer2->GetComponent(0), nullptr);
    EXPECT_EQ(h.frontLayer3->GetComponentByName("DIALOG"), dialog);
    // Passing true empties the dialog layer too, which the engine's Clean left alone.
    h.frontLayer3->Clean(true);
    EXPECT_EQ(h.frontLayer3->GetComponent(2), nullptr);
}

TEST_F(OverlayLayerTest, StartUpPlaceholderEndsRegisteredOnTheDialogLayer)
{
    EXPECT_TRUE(h.backLayer1->hasComponents());
    EXPECT_FALSE(h.frontLayer1->hasComponents());
    EXPECT_TRUE(h.frontLayer2->hasComponents());
    EXPECT_TRUE(h.frontLayer3->hasComponents());
    const GameObjectPtr dummy = h.frontLayer3->GetComponent(0);
    ASSERT_NE(dummy, nullptr);
    // A display has one parent, so the object shows on the last layer it was added to, while
    // backLayer1 still holds it under id 0.
    EXPECT_EQ(static_cast<MySprite&>(*dummy).display()->parent(), &h.frontLayer3->root());
    EXPECT_EQ(h.engine->GetModelById(0), h.backLayer1->GetComponent(0));  // front set first: same object
}

TEST_F(OverlayLayerTest, ThrowingObjectLeavesTheOthersAndLaterLayersStopped)
{
    h.engine->Play();
    auto bad = probe("bad");
    bad->throwOnStop = true;
    auto good = probe("good");
    auto later = probe("later");
    auto dialog = probe("dialog");
    h.frontLayer1->AddComponnet(1, bad);
    h.frontLayer1->AddComponnet(2, good);
    h.frontLayer2->AddComponnet(3, later);
    h.frontLayer3->AddComponnet(4, dialog);
    // Drops whatever setting up logged, so the comparison sees only the calls made by Pause.
    log.clear();
    h.engine->Pause();
    // The throwing object logs before it throws, and neither its neighbour nor the next layer
    // misses its stop. The dialog layer logs nothing because Pause does not stop it.
    EXPECT_EQ(log, (Log{"bad.Stop", "good.Stop", "later.Stop"}));
    EXPECT_FALSE(h.frontLayer1->started());
    EXPECT_FALSE(h.frontLayer2->started());
    EXPECT_FALSE(h.backLayer1->started());
    EXPECT_TRUE(h.frontLayer3->started());
}

}  // namespace
}  // namespace torvane::testing

namespace torvane::testing {
namespace {

// Stands for a script handler that fails while a layer is passing on a touch.
struct ThrowingEvent : EventObject {
    void event(const js::Value*) override { throw std::runtime_error("script failed"); }
};

TEST(OverlayLayersDrawTest, LayerWhoseScriptEventThrowsLeavesTheLaterLayersDrawn)
{
    OverlayHarness h;
    h.engine->Play();
    auto game = std::make_shared<Probe>(nullptr, "", h.engine.get());
    h.engine->Add2DObject(1, game, h.frontLayer1);
    game->AddEventListener("Touch Begin", std::make_shared<ThrowingEvent>());
    auto later = std::make_shared<Probe>(nullptr, "", h.engine.get());
    // Covers design x 500..600, clear of the game object, so each touch below lands on one object.
    later->setX(500);
    h.frontLayer2->AddComponnet(0, later);
    auto heard = std::make_shared<CountingEvent>();
    later->AddEventListener("Touch Begin", heard);
    h.frame(10);
    h.down(50, 50);
    // A second finger with its own id, down in the same frame as the first, so the failing event
    // and the later layer's event meet in one draw.
    h.input(app::TouchEvent{app::TouchPhase::Down, 1, 550, 50});
    h.frame(40);
    EXPECT_EQ(heard->calls, 1);
    // The layer whose event threw still moves its clock by the full 10 + 40 ms.
    EXPECT_NEAR(h.frontLayer1->stage().juggler().elapsed(), 0.05, 1e-9);
    EXPECT_NEAR(h.frontLayer3->stage().juggler().elapsed(), 0.05, 1e-9);
}

}  // namespace
}  // namespace torvane::testing
