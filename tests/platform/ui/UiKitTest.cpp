/*
 * Plays pointer gestures on buttons, pop-ups, panels and scrolling text, and checks triggers,
 * touch counts and positions without drawing anything. Presses, moves and releases go through one
 * step function, which hands the event to the stage and then ticks it with zero time. Every test
 * gets its own stage, but controls have to be added to it before a gesture can reach them.
 * Expected positions are worked out from the sizes set here and from the theme's measures.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/display2d/Quad.hpp"
#include "platform/display2d/Stage2D.hpp"
#include "platform/display2d/TouchEvent.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/PanelScreen.hpp"
#include "platform/ui/PopUpManager.hpp"
#include "platform/ui/ScrollText.hpp"

namespace torvane::ui {
namespace {

using app::PointerButton;
using app::PointerButtonEvent;
using app::PointerMotionEvent;

// A 1280 x 720 stage over a surface of the same size: pixels are design units.
class UiKitTest : public ::testing::Test {
protected:
    UiKitTest() { stage.setViewport({0, 0, 1280, 720}); }

    void down(float x, float y) { step(PointerButtonEvent{PointerButton::Primary, true, x, y}); }
    // The motion carries a zero delta, so a control that follows a drag here has to work from the
    // pointer's position.
    void move(float x, float y) { step(PointerMotionEvent{x, y, 0, 0}); }
    void up(float x, float y) { step(PointerButtonEvent{PointerButton::Primary, false, x, y}); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }
    // Whatever the stage does at the event and whatever it leaves to its tick are both done when
    // this returns.
    void step(const app::InputEvent& event)
    {
        stage.handleInput(event);
        stage.advanceTime(0);
    }

    display2d::Stage2D stage{1280, 720};
};

TEST_F(UiKitTest, ButtonTriggersOnlyOnATapReleasedOverIt)
{
    struct Case {
        const char* name;
        bool enabled;
        float upX;
        int triggers;
    };
    // The button stands at 100, 100 with its default size. The cases rely on x = 150 being on it
    // and x = 400 being past its right edge.
    const Case cases[] = {
        {"released over it", true, 150, 1},
        {"slid off before release", true, 400, 0},
        {"disabled", false, 150, 0},
    };
    for (const Case& c : cases) {
        auto button = std::make_shared<Button>();
        button->setPosition(100, 100);
        button->setLabel("Ok");
        button->setIsEnabled(c.enabled);
        int triggers = 0;
        button->onTriggered = [&] { ++triggers; };
        stage.root().addChild(button);
        down(150, 120);
        // A disabled button does not even enter the pressed state.
        EXPECT_EQ(button->isPressed(), c.enabled) << c.name;
        move(c.upX, 120);
        up(c.upX, 120);
        EXPECT_FALSE(button->isPressed()) << c.name;
        EXPECT_EQ(triggers, c.triggers) << c.name;
        // Takes the button off the stage before the next case puts its own at the same place. Its
        // handler also refers to a counter that ends with this pass of the loop.
        stage.root().removeChildren();
    }
}

TEST_F(UiKitTest, TapOnAButtonsLabelOrIconTriggersTheButton)
{
    auto button = std::make_shared<Button>();
    button->setSize(200, 60);
    button->setLabel("Cancel");
    button->setDefaultIcon(std::make_shared<display2d::Quad>(20, 20));
    int triggers = 0;
    button->onTriggered = [&] { ++triggers; };
    stage.root().addChild(button);
    // The button is at 0, 0 and 200 x 60, so both taps are on its middle line. The touch may land
    // on a child, the icon or the label, and still has to count as the button's.
    tap(20, 30);   // on the icon
    tap(100, 30);  // on the label
    EXPECT_EQ(triggers, 2);
}

TEST_F(UiKitTest, ModalPopUpIsCentredAndTakesTouchesOutsideIt)
{
    // Covers the whole stage, so any touch that the pop-up lets through is counted.
    auto behind = std::make_shared<display2d::Quad>(1280, 720);
    int behindTouches = 0;
    behind->addTouchListener([&](display2d::TouchEvent&) { ++behindTouches; });
    stage.root().addChild(behind);

    auto panel = std::make_shared<PanelScreen>();
    panel->setSize(300, 300);
    int panelTouches = 0;
    panel->addTouchListener([&](display2d::TouchEvent&) { ++panelTouches; });
    PopUpManager::addPopUp(stage, panel, Modal::Yes, Centred::Yes);
    // Centred on the stage: (1280 - 300) / 2 = 490 and (720 - 300) / 2 = 210.
    EXPECT_EQ(panel->x(), 490);
    EXPECT_EQ(panel->y(), 210);
    EXPECT_TRUE(PopUpManager::isPopUp(*panel));

    // The panel spans x 490 to 790 and y 210 to 510, so this point misses it and 600, 300 is on
    // it.
    tap(100, 100);  // outside the pop-up
    EXPECT_EQ(behindTouches, 0);
    tap(600, 300);  // on it
    EXPECT_GT(panelTouches, 0);
    EXPECT_EQ(behindTouches, 0);

    PopUpManager::removePopUp(*panel);
    EXPECT_FALSE(PopUpManager::isPopUp(*panel));
    // Whatever the modal pop-up added to the root has to leave with it, or the tap below would
    // still be held back.
    EXPECT_EQ(stage.root().numChildren(), 1u);
    tap(100, 100);
    EXPECT_GT(behindTouches, 0);
}

TEST_F(UiKitTest, RemovingTheUpperPopUpLeavesTheLowerOneModal)
{
    auto behind = std::make_shared<display2d::Quad>(1280, 720);
    int behindTouches = 0;
    behind->addTouchListener([&](display2d::TouchEvent&) { ++behindTouches; });
    stage.root().addChild(behind);
    auto lower = std::make_shared<PanelScreen>();
    auto upper = std::make_shared<PanelScreen>();
    upper->setSize(300, 300);
    // Neither argument is passed here, yet the checks below expect a centred and modal pop-up:
    // both are the defaults.
    PopUpManager::addPopUp(stage, lower);
    PopUpManager::addPopUp(stage, upper);
    // (1280 - 700) / 2 = 290 and (720 - 450) / 2 = 135.
    EXPECT_EQ(lower->x(), 290);  // 700 x 450 by default
    EXPECT_EQ(lower->y(), 135);

    PopUpManager::removePopUp(*upper);
    EXPECT_TRUE(PopUpManager::isPopUp(*lower));
    PopUpManager::removePopUp(*upper);  // a second time does nothing
    // This point is outside the lower panel, so only that panel's own modality can keep the touch
    // from what lies behind.
    tap(10, 10);
    EXPECT_EQ(behindTouches, 0);
}

TEST_F(UiKitTest, PanelLaysOutHeaderItemsContentAndFooter)
{
    const Theme& theme = Theme::mobile();
    // The panel is not put on the stage and no tick runs, so its layout has to be up to date
    // whenever a position is read. Standing at 0, 0 without a parent, its global coordinates are
    // its own.
    PanelScreen panel;
    panel.setSize(700, 450);
    panel.setGap(5);
    panel.setPadding(10);
    auto close = std::make_shared<Button>();
    close->setSize(40, 40);
    panel.addHeaderRightItem(close);
    auto ok = std::make_shared<Button>();
    auto cancel = std::make_shared<Button>();
    panel.addFooterLeftItem(ok);
    panel.addFooterLeftItem(cancel);
    auto first = std::make_shared<display2d::Quad>(100, 30);
    auto second = std::make_shared<display2d::Quad>(100, 30);
    panel.addContent(second);
    // Inserted in front of the item added before it, so the layout has to follow the content's
    // order and not the order of calls.
    panel.addContentAt(first, 0);

    // Header items on the right are placed from the right edge, with one buttonGap left free.
    EXPECT_EQ(close->x() + close->width(), 700 - theme.buttonGap);
    EXPECT_EQ(first->localToGlobal({0, 0}), glm::dvec2(10, theme.headerHeight + 10));
    // The second item starts below the first: the padding of 10, the first's height of 30 and the
    // gap of 5.
    EXPECT_EQ(second->localToGlobal({0, 0}), glm::dvec2(10, theme.headerHeight + 10 + 30 + 5));
    EXPECT_EQ(ok->localToGlobal({0, 0}).x, theme.buttonGap);
    EXPECT_EQ(cancel->localToGlobal({0, 0}).x, ok->localToGlobal({0, 0}).x + ok->width() + theme.buttonGap);
    EXPECT_GE(ok->localToGlobal({0, 0}).y, 450 - theme.footerHeight);
    // Passing the button's own height gives its bottom edge. With the check before, it keeps the
    // button inside the footer strip.
    EXPECT_LE(ok->localToGlobal({0, ok->height()}).y, 450);
}

TEST_F(UiKitTest, ScrollTextScrollsOnlyTextTallerThanItsBox)
{
    auto shortText = std::make_shared<ScrollText>(290, 95);
    shortText->setText("Are you sure do you want to exit?");
    EXPECT_FALSE(shortText->canScroll());

    auto longText = std::make_shared<ScrollText>(290, 95);
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\n";
    longText->setText(lines);
    ASSERT_TRUE(longText->canScroll());
    stage.root().addChild(longText);

    // Dragging up moves the text up; past the bottom it stretches and springs back.
    down(100, 90);
    move(100, 40);
    // Inside the range the text follows the pointer one to one: 50 units up is a scroll of 50.
    EXPECT_DOUBLE_EQ(longText->verticalScrollPosition(), 50);
    move(100, -2000);
    // While the pointer is held, elastic edges let the position exceed the maximum.
    EXPECT_GT(longText->verticalScrollPosition(), longText->maxVerticalScrollPosition());
    up(100, -2000);
    // The text is back on its maximum although no time has passed since the release.
    EXPECT_DOUBLE_EQ(longText->verticalScrollPosition(), longText->maxVerticalScrollPosition());

    // Without elastic edges the top is a hard stop.
    longText->setHasElasticEdges(false);
    // The drag starts from the maximum, where the last one ended, and pulls 2990 units down, which
    // has to be longer than the scroll range to reach the stop.
    down(100, 10);
    move(100, 3000);
    EXPECT_DOUBLE_EQ(longText->verticalScrollPosition(), 0);
    up(100, 3000);
}

}  // namespace
}  // namespace torvane::ui
