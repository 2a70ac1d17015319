/*
 * Overlay widgets are driven the two ways a game reaches them: by direct C++ calls and by script
 * run against their wrappers. Most tests take an OverlayHarness, add a widget to one of its
 * layers, send input in surface pixels and run frames, since taps, scrolling and picture loading
 * finish as frames pass. Afterwards they look at the widget's state and at the display objects
 * beneath it. The image tests also write real PNG files into a temporary asset folder.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/AssetCache.hpp"
#include "engine/FactoryTable.hpp"
#include "engine/ScriptGameObject.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/MyContainer.hpp"
#include "overlay/MyImage.hpp"
#include "overlay/MyLabel.hpp"
#include "overlay/MyList.hpp"
#include "overlay/MyRect.hpp"
#include "overlay/MyTextInput.hpp"
#include "overlay/OverlayBuilder.hpp"
#include "overlay/OverlayLayer.hpp"
#include "overlay/WidgetFactories.hpp"
#include "engine/support/FakeStage.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "platform/js/Heap.hpp"
#include "platform/raster/PictureCodec.hpp"

namespace torvane::testing {
namespace {

TEST(WidgetsTest, EachFactoryMakesItsWidgetUnderItsScriptName)
{
    OverlayHarness h;
    FactoryTable table;
    WidgetFactories::addTo(table);
    const std::pair<const char*, const char*> cases[] = {
        {"button", "MyButton"},  {"label", "MyLabel"}, {"textinput", "MyTextInput"}, {"list", "MyList"},
        {"rectangle", "MyRect"}, {"image", "MyImage"}, {"container", "MyContainer"}, {"dialog", "MyDialog"},
    };
    for (const auto& [factory, className] : cases) {
        const GameObjectPtr object = table.make(factory);
        // Fatal, because the next lines dereference the object.
        ASSERT_NE(object, nullptr) << factory;
        EXPECT_EQ(object->className(), className) << factory;
        EXPECT_NE(MySprite::from(object.get()), nullptr) << factory;
    }
}

// The engine as generated code reaches it: `engine.label()` ... registered on the game's layer,
// found by name, removed again.
TEST(WidgetsTest, GeneratedCodeMakesRegistersAndRemovesEveryWidget)
{
    // OverlayHarness installs no factory table, and the table has to be in the services before
    // they move into the engine, so the same set-up is written out here.
    FakeStage stage;
    OverlaySets sets = OverlayBuilder::InitOverlay(stage.clock(), nullptr);
    OverlayLayer* frontLayer1 = sets.frontLayer1;
    OverlayLayers* front = sets.front.get();
    EngineServices s;
    s.view = std::make_unique<SizedView>(1280, 720);
    auto table = std::make_unique<FactoryTable>();
    WidgetFactories::addTo(*table);
    s.factory = std::move(table);
    OverlayBuilder::install(sets, s);
    TorvaneEngine engine(
        stage, "<Torvane/>", [] {}, [](const std::string&, bool) {}, std::move(s));
    engine.OnContextCreated();
    // The layers exist before the engine does, so they are told of it afterwards.
    front->setEngine(&engine);
    js::Heap heap;
    heap.defineGlobal("engine", engine.wrapper(heap));
    int id = 10;
    for (const char* factory : {"button", "label", "textinput", "list", "rectangle", "image", "container", "dialog"}) {
        // All rounds share one heap, and var allows w to be declared again in each. The guard
        // skips x on an object without that property, but the check for 12 below then fails, so
        // every widget must have it.
        const std::string code = std::string("var w = engine.") + factory + "(); w.id = " + std::to_string(id) +
                                 "; w.name = 'Widget'; if ('x' in w) w.x = 12;"
                                 "engine.Add2DObject(w.id, w, engine.frontLayer1, null);";
        heap.evaluate(code);
        // The widget was named 'Widget' and is looked up as 'widget', so the search ignores case.
        // Comparing with === also shows that the engine hands back the same script object, not a
        // second wrapper.
        EXPECT_TRUE(heap.evaluate("engine.Get2DObjectByName('widget', engine.frontLayer1) === w").toBoolean())
            << factory;
        ASSERT_NE(frontLayer1->GetComponent(id), nullptr) << factory;
        EXPECT_EQ(MySprite::from(frontLayer1->GetComponent(id).get())->x(), 12) << factory;
        heap.evaluate("engine.Remove2DObject(w);");
        EXPECT_EQ(frontLayer1->GetComponent(id), nullptr) << factory;
        // The script variable still refers to the widget after its removal, and its properties can
        // still be read.
        EXPECT_FALSE(heap.evaluate("w.visible").toBoolean()) << factory;
        ++id;
    }
}

// What generated code does: assign attributes through the class tables, then read them back.
TEST(WidgetsTest, SettersKeepTheValueForNaNAndForColoursThatAreNoNumbers)
{
    OverlayHarness h;
    js::Heap heap;
    auto label = std::make_shared<MyLabel>(h.engine.get());
    auto rect = std::make_shared<MyRect>(h.engine.get());
    auto input = std::make_shared<MyTextInput>(h.engine.get());
    auto list = std::make_shared<MyList>(h.engine.get());
    heap.defineGlobal("label", label->wrapper(heap));
    heap.defineGlobal("rect", rect->wrapper(heap));
    heap.defineGlobal("input", input->wrapper(heap));
    heap.defineGlobal("list", list->wrapper(heap));
    // Valid values go in first, so that the refused ones in the next script have something to
    // leave unchanged.
    heap.evaluate(
        "label.fontSize = 30; label.color = 0x00FF00; rect.rectWidth = 40; rect.color = 0xFF0000;"
        "input.width = 250; list.listHeight = 90;");
    heap.evaluate(
        "label.fontSize = NaN; label.color = 'blue'; rect.rectWidth = NaN; rect.rectHeight = 'x';"
        "rect.color = '0x0000FF'; input.width = NaN; list.listHeight = NaN;");
    struct Case {
        const char* expression;
        double expected;
    };
    // rectHeight had no valid assignment before 'x', so 100 is its default. The string '0x0000FF'
    // would convert to 255 in script, yet it is refused because a colour must already be a number,
    // and 0xFF0000 stays.
    const Case cases[] = {
        {"label.fontSize", 30},   {"label.color", 0x00FF00}, {"rect.rectWidth", 40},  {"rect.rectHeight", 100},
        {"rect.color", 0xFF0000}, {"input.width", 250},      {"list.listHeight", 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heap.evaluate(c.expression).toNumber(), c.expected) << c.expression;
    }
    EXPECT_EQ(heap.evaluate("label.fontName + '/' + label.bold + '/' + input.hasFocus").toString(),
              "Verdana/false/false");
    // The drawn quad is checked too: the refused NaN must not reach it past the attribute.
    EXPECT_EQ(rect->quad()->quadWidth(), 40);
}

TEST(WidgetsTest, LabelBoxFitsItsTextAndKeepsItsShadowOverTextChanges)
{
    OverlayHarness h;
    auto label = std::make_shared<MyLabel>(h.engine.get());
    label->setShadow(true);
    label->setText("Hi");
    // The box is measured as soon as the text is set, without a frame in between.
    const double narrow = label->field()->boxWidth();
    label->setText("Hello there, crate");
    EXPECT_GT(label->field()->boxWidth(), narrow);
    EXPECT_GT(label->field()->boxHeight(), 0);
    EXPECT_TRUE(label->field()->hasShadow());
    h.engine->Add2DObject(1, label, h.frontLayer1);
    // Joining a layer must not lose a shadow that was set beforehand.
    EXPECT_TRUE(label->field()->hasShadow());
    label->setShadow(false);
    label->setText("again");
    EXPECT_FALSE(label->field()->hasShadow());
}

TEST(WidgetsTest, ListItemsSelectionAndRefreshFromScript)
{
    OverlayHarness h;
    js::Heap heap;
    auto list = std::make_shared<MyList>(h.engine.get());
    heap.defineGlobal("list", list->wrapper(heap));
    // addItem is a property here: each assignment appends an entry instead of replacing the last
    // one.
    heap.evaluate(
        "var changes = 0; list.onListChanged = function() { changes++; };"
        "list.addItem = 'one'; list.addItem = 'two'; list.addItem = 'three';");
    EXPECT_TRUE(heap.evaluate("list.selectedItem === undefined && list.selectedIndex === -1").toBoolean());
    heap.evaluate("list.selectedIndex = 1;");
    EXPECT_EQ(heap.evaluate("list.selectedIndex").toNumber(), 1);
    EXPECT_EQ(heap.evaluate("list.selectedItem").toString(), "two");
    // Three additions and one selection leave the count at 1.
    EXPECT_EQ(heap.evaluate("changes").toNumber(), 1);
    EXPECT_EQ(heap.evaluate("list.dataProvider.map(function(i) { return i.text; }).join()").toString(),
              "one,two,three");

    // Items are compared by identity, because a refreshed item can have the same text as the old
    // one.
    const ui::ListItemPtr before = list->list()->items()[1];
    heap.evaluate("list.RefreshItem({text: 'four'});");
    // RefreshItem looks for an entry with the same text; 'four' matches none, so nothing changes.
    EXPECT_EQ(list->list()->items()[1], before);
    heap.evaluate("list.RefreshItem({text: 'two'});");
    // 'two' matches the entry at index 1, which is replaced by a new object while the selection
    // stays on that index.
    EXPECT_NE(list->list()->items()[1], before);
    EXPECT_EQ(list->list()->items()[1]->text, "two");
    EXPECT_EQ(list->selectedIndex(), 1);

    heap.evaluate("list.dataProvider = [{text: 'a'}, {text: 'b'}];");
    EXPECT_EQ(list->list()->items().size(), 2u);
    // The selected index 1 survives the new data, so the selected item is now the second of the
    // new entries.
    EXPECT_EQ(heap.evaluate("list.selectedItem").toString(), "b");
}

TEST(WidgetsTest, ScrollToEndAnimatesOnTheLayersClock)
{
    OverlayHarness h;
    auto list = std::make_shared<MyList>(h.engine.get());
    // A row takes its height plus a gap of 1, so three of the ten lines fit and there is something
    // to scroll.
    list->setListHeight(3 * (list->list()->rowHeight() + 1));
    for (int i = 0; i < 10; ++i) {
        list->addItem("line " + std::to_string(i));
    }
    h.engine->Add2DObject(1, list, h.frontLayer3);
    h.frame();
    list->ScrollToEnd();
    const double end = list->list()->maxVerticalScrollPosition();
    // ScrollToEnd just starts the movement; the position is still short of the end until frames
    // run.
    EXPECT_LT(list->list()->verticalScrollPosition(), end);
    // Twenty frames of 16 ms give the animation 320 ms to finish.
    for (int i = 0; i < 20; ++i) {
        h.frame();
    }
    EXPECT_DOUBLE_EQ(list->list()->verticalScrollPosition(), end);
    EXPECT_EQ(list->list()->visibleLabels().back()->text(), "line 9");
}

TEST(WidgetsTest, ListTakesATapThroughTheOverlaysInput)
{
    OverlayHarness h;
    h.engine->Play();
    auto list = std::make_shared<MyList>(h.engine.get());
    list->setX(100);
    list->setY(200);
    for (const char* text : {"red", "green", "blue"}) {
        list->addItem(text);
    }
    h.engine->Add2DObject(7, list, h.frontLayer1);
    // Two rows with their gaps lie above the third, and 10 more units land inside it, hence index
    // 2. The view is 1280 x 720, so surface pixels and overlay units are the same here.
    const float rowY = static_cast<float>(200 + 2 * (list->list()->rowHeight() + 1) + 10);
    h.down(150, rowY);
    h.frame();
    h.up(150, rowY);
    h.frame();
    EXPECT_EQ(list->selectedIndex(), 2);
}

TEST(WidgetsTest, ButtonRunsItsNamedFunctionElseItsOwnFunction)
{
    OverlayHarness h;
    h.engine->Play();
    auto button = std::make_shared<MyButton>(h.engine.get());
    h.engine->Add2DObject(3, button, h.frontLayer1);
    auto named = std::make_shared<CountingEvent>();
    h.engine->AddFunc("jump", named);
    int own = 0;
    button->onClickFunc = [&] { ++own; };
    const auto tap = [&] {
        h.down(20, 20);
        h.frame();
        h.up(20, 20);
        h.frame();
    };
    tap();
    EXPECT_EQ(own, 1);
    // onClick holds the name under which AddFunc registered the event. Once it is set, the named
    // function runs in place of onClickFunc, so own stays at 1.
    button->onClick = "jump";
    tap();
    EXPECT_EQ(named->calls, 1);
    EXPECT_EQ(own, 1);
}

TEST(WidgetsTest, RemovedWidgetDrawsNothingAndTakesNoTouches)
{
    OverlayHarness h;
    h.engine->Play();
    auto rect = std::make_shared<MyRect>(h.engine.get());
    auto clicks = std::make_shared<CountingEvent>();
    h.engine->Add2DObject(4, rect, h.frontLayer1);
    // The rectangle keeps its default place and size, which cover (50, 50).
    rect->AddEventListener("Click", clicks);
    h.down(50, 50);
    h.up(50, 50);
    h.frame();
    EXPECT_EQ(clicks->calls, 1);
    // The test's own pointer keeps the removed widget alive, so its emptied display can be
    // inspected.
    rect->Remove();
    EXPECT_EQ(rect->quad(), nullptr);
    EXPECT_EQ(rect->display()->numChildren(), 0u);
    h.down(50, 50);
    h.up(50, 50);
    h.frame();
    EXPECT_EQ(clicks->calls, 1);
}

// Gives each test an engine whose asset root is a folder of its own; a picture name such as
// "logo.png" is found in its textures subfolder.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named by the test: ctest runs each test in a process of its own, side by side, and
        // their fixtures may well lie at the same address.
        folder = std::filesystem::temp_directory_path() /
                 (std::string("torvane-image-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "textures");
        h.engine->SetAssetRoot(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const std::string& name, int w, int hgt)
    {
        const auto bytes = raster::PictureCodec::encodePng(raster::Picture(w, hgt, {0, 200, 0, 255}));
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // can be loaded straight away.
        std::ofstream(folder / "textures" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Stops after 200 frames without reporting a failure, so callers must check the condition
    // again themselves.
    void runUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            h.frame();
        }
    }

    OverlayHarness h;
    std::filesystem::path folder;
};

TEST_F(ImageTest, PictureArrivesAsItsComponentAndAutoCenterMovesThePivot)
{
    write("logo.png", 64, 32);
    auto image = std::make_shared<MyImage>(h.engine.get());
    h.engine->Add2DObject(1, image, h.frontLayer1);
    // Set before there is a picture; the value is held and applied to the image when it arrives.
    image->setPivotX(5);
    image->setPicture("logo.png");
    runUntil([&] { return image->image() != nullptr; });
    ASSERT_NE(image->image(), nullptr);
    EXPECT_EQ(image->component(), image->image());
    EXPECT_EQ(image->image()->parent(), image->display().get());
    EXPECT_EQ(image->image()->pivotX(), 5);
    image->setAutoCenter(true);
    // Half of the 64 x 32 picture, in place of the pivot of 5 set earlier.
    EXPECT_EQ(image->image()->pivotX(), 32);
    EXPECT_EQ(image->image()->pivotY(), 16);
    image->setPivotY(3);  // moves the pivot at once, even while centred
    EXPECT_EQ(image->image()->pivotY(), 3);
    EXPECT_EQ(image->pivotY(), 3);

    image->setPicture("");
    EXPECT_EQ(image->image(), nullptr);
    EXPECT_EQ(image->display()->numChildren(), 0u);
}

TEST_F(ImageTest, OnlyTheLastPictureAskedForIsShownAndAMissingOneLeavesItEmpty)
{
    write("first.png", 16, 16);
    write("second.png", 32, 8);
    auto image = std::make_shared<MyImage>(h.engine.get());
    image->setPicture("first.png");
    // Asked for before any frame has run, so the second request overtakes the first.
    image->setPicture("second.png");
    runUntil([&] { return image->image() != nullptr; });
    // Further frames give the first picture time to arrive late. A width of 32 and a single child
    // show that it neither replaced the second nor joined it.
    for (int i = 0; i < 20; ++i) h.frame();
    ASSERT_NE(image->image(), nullptr);
    EXPECT_EQ(image->image()->localBounds().width, 32);
    EXPECT_EQ(image->display()->numChildren(), 1u);

    // The picture shown before must go even though no new one comes to take its place.
    image->setPicture("missing.png");
    for (int i = 0; i < 100; ++i) h.frame();
    EXPECT_EQ(image->image(), nullptr);
}

TEST(WidgetsTest, ContainerChildrenMoveWithItUnderThe2DHierarchy)
{
    OverlayHarness h;
    // Switched on before the objects are added, as Add2DObject is where the rectangle gets its
    // parent.
    h.engine->use2dHierarchy = true;
    auto container = std::make_shared<MyContainer>(h.engine.get());
    auto rect = std::make_shared<MyRect>(h.engine.get());
    h.engine->Add2DObject(1, container, h.frontLayer1);
    h.engine->Add2DObject(2, rect, h.frontLayer1, container.get());
    container->setX(300);
    rect->setX(20);
    EXPECT_EQ(rect->display()->parent(), container->display().get());
    // The container moved after the rectangle joined it, and the child follows: 300 + 20 = 320.
    EXPECT_EQ(rect->display()->localToGlobal({0, 0}).x, 320);
}

}  // namespace
}  // namespace torvane::testing
