/*
 * Walks one joystick through its whole life as script code sees it: made by a factory, placed on a
 * layer, found again, moved by touch and removed. The setup order matters, because the services
 * must be complete before they are moved into the engine, and the layers exist before the engine
 * and are told of it afterwards.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "engine/TorvaneEngine.hpp"
#include "engine/support/FakeStage.hpp"
#include "overlay/MyJoystick.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/OverlayFactory.hpp"
#include "overlay/OverlayLayerSprite.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

// The engine as generated code reaches it: factories, the layer, registration and look-ups.
TEST(EngineScriptTest, GeneratedCodePlacesAndRemovesAControl)
{
    FakeStage stage;
    OverlaySets sets = OverlayBuilder::InitOverlay(stage.clock(), nullptr);
    // Plain pointers are taken here because the sets are handed on to the services, which then
    // move into the engine.
    OverlayLayer* frontLayer1 = sets.frontLayer1;
    OverlayLayers* front = sets.front.get();
    EngineServices s;
    s.view = std::make_unique<SizedView>(1280, 720);
    auto table = std::make_unique<FactoryTable>();
    OverlayFactory::addTo(*table, stage);
    s.factory = std::move(table);
    OverlayBuilder::install(sets, s);
    TorvaneEngine engine(
        stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
    engine.OnContextCreated();
    front->setEngine(&engine);
    engine.Play();

    js::Heap heap;
    heap.defineGlobal("engine", engine.wrapper(heap));
    heap.evaluate(
        "var joy = engine.joystick(); joy.id = 5; joy.name = 'Stick'; joy.x = 300; joy.y = 300;"
        "engine.Add2DObject(joy.id, joy, engine.frontLayer1, null);");
    // The name was set as 'Stick', so the look-up ignores case. Using === demands the very same
    // script object, not a second wrapper round the same joystick.
    EXPECT_TRUE(heap.evaluate("engine.Get2DObjectByName('stick', engine.frontLayer1) === joy").toBoolean());
    EXPECT_TRUE(heap.evaluate("engine.Get2DObject(5, engine.frontLayer1) === joy").toBoolean());
    EXPECT_TRUE(heap.evaluate("engine.message() === engine.message()").toBoolean());

    front->handleInput(app::PointerButtonEvent{app::PointerButton::Primary, true, 300, 300});
    front->handleInput(app::PointerMotionEvent{380, 300, 0, 0});
    // Input waits for a frame; before it neither the engine's key nor the script's flag would be
    // set.
    stage.frame(16);
    EXPECT_TRUE(engine.key("Right"));
    EXPECT_TRUE(heap.evaluate("joy.Right").toBoolean());

    heap.evaluate("engine.Remove2DObject(joy);");
    EXPECT_EQ(frontLayer1->GetComponent(5), nullptr);
    EXPECT_EQ(frontLayer1->root().numChildren(), 0u);
}

}  // namespace
}  // namespace torvane::testing
