/*
 * Checks the two billboard objects, MySprite3D and MyLabel3D, from drawing to scripting. The
 * BillboardRenderTest cases render or pick in a 200 x 200 offscreen scene and look at pixels or
 * the mesh that was hit. The others need no picture: they set properties on an object beside an
 * engine or physics harness and read back its state, its material or what a script sees.
 */
#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/FactoryTable.hpp"
#include "engine/support/EngineHarness.hpp"
#include "objects3d/MyLabel3D.hpp"
#include "objects3d/MySprite3D.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/js/Heap.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/OffscreenScene.hpp"
#include "platform/scene3d/View.hpp"
#include "scene/LightFactories.hpp"
#include "scene/MyTextMaterial.hpp"

using namespace torvane;

namespace {

using scene3d::testing::Rgb;

// 200 x 200 pixels; the billboard stands at (0, 0, 300).
class BillboardRenderTest : public scene3d::testing::OffscreenScene {
protected:
    // Pixels across the middle row that are not background.
    int coveredAcross() const
    {
        int n = 0;
        // Each comparison counts as 0 or 1, so n ends as the number of pixels on the row that
        // differ from black.
        for (int x = 0; x < 200; ++x) n += pixel(x, 100) != Rgb{0, 0, 0};
        return n;
    }

    // Built before the test body starts, so an engine harness already exists when the body creates
    // its billboard.
    torvane::testing::EngineHarness h;
};

}  // namespace

// The width seen from the front is the measure for the view from the side, so the test depends on
// no exact projected size.
TEST_F(BillboardRenderTest, SpriteFacesTheCameraFromTwoPlaces)
{
    auto sprite = std::make_shared<MySprite3D>();
    sprite->setZ(300);
    sprite->setRotationY(60);  // its own turn does not matter: it is drawn facing the camera
    sprite->setMaterial(std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    add(sprite);

    frame();
    EXPECT_EQ(pixel(100, 100), (Rgb{255, 0, 0}));
    const int ahead = coveredAcross();
    EXPECT_GT(ahead, 40);

    // From the side, at the same distance: a quad that kept its turn would be seen edge-on.
    auto& camera = *view->camera();
    // The camera is 300 units away along x and looks at right angles to its first direction.
    camera.setPosition({300, 0, 300});
    camera.lookAt({0, 0, 300});
    frame();
    EXPECT_EQ(pixel(100, 100), (Rgb{255, 0, 0}));
    // Two pixels of slack allow for rounding at the quad's edges.
    EXPECT_NEAR(coveredAcross(), ahead, 2);
    // Near the top of the picture there is still background, so the quad does not simply fill the
    // view.
    EXPECT_EQ(pixel(100, 10), (Rgb{0, 0, 0}));
}

TEST_F(BillboardRenderTest, LabelShowsItsTextOnItsBackground)
{
    auto label = std::make_shared<MyLabel3D>();
    label->setProperty("z", 150);
    label->setProperty("bgColor", "0x0000ff");
    label->setProperty("textColor", "0xffffff");
    label->setProperty("text", "HH");
    add(label);
    frame();
    // Counted over the middle 80 x 80 pixels. Ink only has to be nearly white, as glyph edges
    // blend with the background, while the background must be pure blue. The limit of 100 out of
    // 6400 pixels leaves room for differences in the font's shape.
    int ink = 0, background = 0;
    for (int y = 60; y < 140; ++y) {
        for (int x = 60; x < 140; ++x) {
            const Rgb c = pixel(x, y);
            ink += c[0] > 200 && c[1] > 200 && c[2] > 200;
            background += c == Rgb{0, 0, 255};
        }
    }
    EXPECT_GT(ink, 100);
    EXPECT_GT(background, 100);

    // Without text: one clear pixel, nothing shows.
    label->setProperty("text", "");
    frame();
    EXPECT_EQ(pixel(100, 100), (Rgb{0, 0, 0}));
}

TEST(MyLabel3DTest, SameValueDoesNotRebuildAndANewOneReleasesTheOldTextMaterial)
{
    torvane::testing::EngineHarness h;
    auto label = std::make_shared<MyLabel3D>();
    // The counter therefore starts at 1, and the later numbers include that first build.
    EXPECT_EQ(label->rebuilds(), 1);  // construction draws the empty text
    EXPECT_EQ(label->material()->texture()->width(), 1);
    label->setProperty("text", "Go");
    EXPECT_EQ(label->rebuilds(), 2);
    label->setProperty("text", "Go");
    // Bold is off already, so this is also a repeated value and the count stays at 2.
    label->setProperty("bold", false);
    EXPECT_EQ(label->rebuilds(), 2);
    // A weak pointer watches the old material without owning it; a shared one would keep it alive
    // and the expiry check below would fail.
    const std::weak_ptr<scene3d::Material> before = label->material();
    label->setProperty("bold", true);
    EXPECT_EQ(label->rebuilds(), 3);
    EXPECT_TRUE(before.expired());  // released, held by nobody
    EXPECT_NE(std::dynamic_pointer_cast<MyTextMaterial>(label->material()), nullptr);
    EXPECT_EQ(label->getProperty("text").toString(), "Go");
}

// Each picture differs from the plain one in a single argument, so a change in width can come only
// from bold or from the glow.
TEST(MyLabel3DTest, BoldTextIsWiderAndAGlowWidensThePicture)
{
    const raster::Picture plain = MyLabel3D::drawText("Word", "0xffffff", "", "", false);
    const raster::Picture bold = MyLabel3D::drawText("Word", "0xffffff", "", "", true);
    const raster::Picture glowing = MyLabel3D::drawText("Word", "0xffffff", "", "0xff0000", false);
    EXPECT_GT(bold.width(), plain.width());
    EXPECT_GT(glowing.width(), plain.width());
    EXPECT_FALSE(plain.opaque());  // no background: transparent around the ink
    // With a background colour given, the same text has no transparent pixels left.
    EXPECT_TRUE(MyLabel3D::drawText("Word", "0xffffff", "0x00ff00", "", false).opaque());
}

TEST(MySprite3DTest, SettersFollowTheBillboardRules)
{
    torvane::testing::EngineHarness h;
    auto sprite = std::make_shared<MySprite3D>();
    EXPECT_FALSE(sprite->isDirty);
    EXPECT_EQ(sprite->getProperty("width").toNumber(), 100);
    sprite->setMaterial(std::make_shared<scene3d::ColorMaterial>(0xFF0000));
    // Above the range: 1.7 is cut to 1, and the change marks the sprite dirty.
    sprite->setProperty("alpha", 1.7);
    EXPECT_EQ(sprite->alpha(), 1);
    EXPECT_TRUE(sprite->isDirty);
    // Not running (edit mode): 0.2 is kept but shows as 0.4.
    sprite->setProperty("alpha", 0.2);
    EXPECT_DOUBLE_EQ(sprite->alpha(), 0.2);
    EXPECT_FLOAT_EQ(sprite->material()->alpha(), 0.4f);
    // Zero is replaced by a tiny positive scale, so the sprite never has a scale of exactly 0.
    sprite->setProperty("scaleX", 0);
    EXPECT_FLOAT_EQ(sprite->scaleX(), 1e-8f);
    // NaN is ignored and y keeps its starting value.
    sprite->setProperty("y", NAN);
    EXPECT_EQ(sprite->y(), 0);
    EXPECT_FALSE(sprite->has(Operation::Play));
    EXPECT_FALSE(sprite->has(Operation::Stop));
    EXPECT_TRUE(sprite->has(Operation::Init));

    h.engine->grid = 10;
    sprite->GridUpdate();
    // With a grid of 10 the width is rounded down: 100 + 17 = 117 becomes 110, where rounding to
    // the nearest step would give 120. The third number has no effect to read back, since a
    // billboard has no depth.
    sprite->GridResize(17, 25, 40);
    EXPECT_EQ(sprite->getProperty("width").toNumber(), 110);
    EXPECT_EQ(sprite->getProperty("height").toNumber(), 120);
    EXPECT_TRUE(sprite->getProperty("depth").isUndefined() || std::isnan(sprite->getProperty("depth").toNumber()));
}

TEST(MySprite3DTest, PointerEventAttachesOnlyWhenAddedDuringPlay)
{
    torvane::testing::EngineHarness h;
    js::Heap heap;
    // The two counters are assigned without a declaration, which makes them globals that the later
    // evaluate calls can reach.
    heap.evaluate(
        "function Counter() { this.calls = 0; }"
        "Counter.prototype.event = function () { this.calls++; };"
        "once = new Counter(); stopped = new Counter();");
    auto sprite = std::make_shared<MySprite3D>();
    h.engine->Add3DObject(1, sprite, nullptr, "scene");
    heap.defineGlobal("sprite", sprite->wrapper(heap));
    heap.evaluate("sprite.AddEventListener('Touch Begin', stopped);");  // engine in Stop
    // A later Play does not attach it: a billboard has no Play of its own.
    h.engine->Play();
    // The final false makes the registration good for one event only. Adding the same object a
    // second time adds nothing.
    heap.evaluate(
        "sprite.AddEventListener('Touch Begin', once, false);"
        "sprite.AddEventListener('Touch Begin', once, false);");
    // One entry is stopped, which is kept although it is not attached; the other is once.
    EXPECT_EQ(sprite->eventCount(), 2u);
    scene3d::PointerEvent down;
    down.type = scene3d::PointerEventType::MouseDown;
    sprite->dispatchPointerEvent(down);
    // The second event shows that once is gone after the first: its count stays at 1 and only the
    // entry for stopped remains.
    sprite->dispatchPointerEvent(down);
    EXPECT_EQ(heap.evaluate("once.calls").toNumber(), 1);
    EXPECT_EQ(heap.evaluate("stopped.calls").toNumber(), 0);
    EXPECT_EQ(sprite->eventCount(), 1u);
}

TEST_F(BillboardRenderTest, PointerFindsTheBillboardWhereItIsDrawnFromTheSide)
{
    // Gives the view the same 200 x 200 size as the picture, so pick coordinates are the pixels of
    // the render tests.
    view->setSurfaceSize(200, 200);
    auto sprite = std::make_shared<MySprite3D>();
    sprite->setZ(300);
    sprite->EnableGizmo();
    add(sprite);
    auto& camera = *view->camera();
    camera.setPosition({300, 0, 300});
    camera.lookAt({0, 0, 300});
    // Off the centre, where the quad left unturned (edge-on to this camera) would not be.
    const auto hit = view->pickAt({110, 100});
    // Must stop the test on a miss, because the next line reads the hit.
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->mesh.get(), static_cast<scene3d::Mesh*>(sprite.get()));
}

TEST(MySprite3DPhysicsTest, ABillboardInAGameTakesNoBodyAndNoCharacter)
{
    torvane::testing::PhysicsHarness h;
    auto sprite = std::make_shared<MySprite3D>();
    h.add(sprite, "tree");
    // Both switches are on before Init, so the missing body is not just a matter of order. The
    // second one even reads back as false after being set to true.
    sprite->setProperty("collision", true);
    sprite->setProperty("charictar", true);
    sprite->Init();
    EXPECT_EQ(sprite->body(), nullptr);
    EXPECT_FALSE(sprite->getProperty("charictar").toBoolean());
}

TEST(MySprite3DShadowTest, ShadowTypeAndDistanceFollowTheBillboardRules)
{
    torvane::testing::PhysicsHarness h;  // a playing engine: game mode
    // The table is filled before it is moved into the services, and it has to be there before
    // AddDirectionalLight asks for a light.
    auto table = std::make_unique<FactoryTable>();
    LightFactories::addTo(*table);
    h.engine->services().factory = std::move(table);
    ASSERT_NE(h.engine->AddDirectionalLight("sun"), nullptr);

    auto sprite = std::make_shared<MySprite3D>();
    sprite->Init();
    sprite->setProperty("shadowType", "Hard");  // not lit yet: kept for a later Init
    EXPECT_EQ(sprite->GetShadowMapMethod(), nullptr);
    sprite->setProperty("lightPicker", "sun");
    // Init runs again now that a light is chosen; this is when the kept "Hard" turns into a shadow
    // method.
    sprite->Init();
    ASSERT_NE(sprite->GetShadowMapMethod(), nullptr);
    EXPECT_EQ(sprite->material()->shadowMethod(), sprite->GetShadowMapMethod());

    struct Case {
        const char* distance;
        bool wrapped;
    };
    // The order matters, as each case starts from the one before: a near limit is added, removed
    // by text that is no number, still absent at 0, then added again. Adding or removing it
    // changes the method, so the material is compared each time to show that it follows.
    for (const Case& c : {Case{"500", true}, Case{"not a number", false}, Case{"0", false}, Case{"250", true}}) {
        sprite->setProperty("shadowDistance", c.distance);
        EXPECT_EQ(sprite->GetShadowMapMethod()->kind() == "nearShadow", c.wrapped) << c.distance;
        EXPECT_EQ(sprite->material()->shadowMethod(), sprite->GetShadowMapMethod()) << c.distance;
    }
    // A new type keeps the near limit around the new method; no type leaves no shadow at all.
    sprite->setProperty("shadowType", "Soft");
    ASSERT_NE(sprite->GetShadowMapMethod(), nullptr);
    // 250 is left from the last case above; changing the type must not lose it.
    EXPECT_EQ(sprite->GetShadowMapMethod()->nearDistance(), 250);
    sprite->setProperty("shadowType", "None");
    EXPECT_EQ(sprite->GetShadowMapMethod(), nullptr);
    EXPECT_EQ(sprite->material()->shadowMethod(), nullptr);
}

// The new name is seen on the sprite alone: the engine still finds it under "tree", the name it
// was added with, and knows no "bush".
TEST(MySprite3DTest, RenameStaysWithTheBillboardAndLeavesTheRegistry)
{
    torvane::testing::PhysicsHarness h;
    auto sprite = std::make_shared<MySprite3D>();
    h.add(sprite, "tree");
    sprite->setName("bush");
    EXPECT_EQ(sprite->name(), "bush");
    EXPECT_EQ(h.engine->GetModelByName("tree"), sprite);
    EXPECT_EQ(h.engine->GetModelByName("bush"), nullptr);
}

TEST(MySprite3DShadowTest, ScriptsSeeTheQuadAndThePresentShadowMethod)
{
    torvane::testing::PhysicsHarness h;
    auto table = std::make_unique<FactoryTable>();
    LightFactories::addTo(*table);
    h.engine->services().factory = std::move(table);
    ASSERT_NE(h.engine->AddDirectionalLight("sun"), nullptr);
    js::Heap heap;
    auto sprite = std::make_shared<MySprite3D>();
    sprite->Init();
    heap.defineGlobal("sprite", sprite->wrapper(heap));

    // A quad is four corners and two triangles.
    EXPECT_EQ(heap.evaluate("sprite.geometry.numVertices").toNumber(), 4);
    EXPECT_EQ(heap.evaluate("sprite.geometry.numTriangles").toNumber(), 2);
    // Strict equality on two reads shows that a script gets the same wrapper each time, not a
    // fresh one per access.
    EXPECT_TRUE(heap.evaluate("sprite.geometry === sprite.geometry").toBoolean());

    EXPECT_TRUE(heap.evaluate("sprite.GetShadowMapMethod() === null").toBoolean());
    sprite->setProperty("lightPicker", "sun");
    sprite->setProperty("shadowType", "Hard");
    sprite->Init();
    // No distance has been set, so the plain method reports a near distance of 0.
    EXPECT_EQ(heap.evaluate("sprite.GetShadowMapMethod().nearDistance").toNumber(), 0);
    EXPECT_TRUE(heap.evaluate("sprite.GetShadowMapMethod() === sprite.GetShadowMapMethod()").toBoolean());
    // Written from the script and read back in C++, which shows that the wrapper works on the live
    // method and not on a copy.
    heap.evaluate("sprite.GetShadowMapMethod().alpha = 0.25;");
    EXPECT_FLOAT_EQ(sprite->GetShadowMapMethod()->alpha(), 0.25f);
    // The wrapper that a distance adds is the method scripts see from then on.
    heap.evaluate("kept = sprite.GetShadowMapMethod();");
    sprite->setProperty("shadowDistance", "250");
    EXPECT_EQ(heap.evaluate("sprite.GetShadowMapMethod().nearDistance").toNumber(), 250);
    EXPECT_FALSE(heap.evaluate("kept === sprite.GetShadowMapMethod()").toBoolean());
    // After a method has existed, scripts must get null again and not the old wrapper.
    sprite->setProperty("shadowType", "None");
    EXPECT_TRUE(heap.evaluate("sprite.GetShadowMapMethod() === null").toBoolean());
}
