/*
 * Exercises text inputs, lists and the enabling of whole control trees through their state alone,
 * with nothing rendered. Pointer events go to a 2D stage, which finds the control under them, and
 * a tick of zero length follows. Typed text and keys take another path: static functions of the
 * text input pass them to the input that a tap focused and return whether they were taken. The
 * list tests share a fixture of six rows in a box that fits three, so scrolling, selection and
 * removal can be checked against known row numbers.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/display2d/Stage2D.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ControlTree.hpp"
#include "platform/ui/List.hpp"
#include "platform/ui/TextInput.hpp"

namespace torvane::ui {
namespace {

using app::PointerButton;
using app::PointerButtonEvent;
using app::PointerMotionEvent;

ListItemPtr item(std::string text) { return std::make_shared<ListItem>(ListItem{std::move(text), {}}); }

TEST(TextInputTest, TypingKeepsToTheLimitInCharactersAndStopsWhenReadOnlyOrDisabled)
{
    struct Case {
        const char* name;
        // Zero means no limit.
        std::size_t maxChars;
        bool editable, enabled;
        std::string expected;
    };
    // Each case types "héllo ", then "wörldX", then deletes one character. Without a limit that
    // removes the X. With a limit of 4 the first call keeps "héll", the second adds nothing and
    // the delete leaves "hél"; as é takes two bytes, a limit in bytes would have ended at "hé".
    const Case cases[] = {
        {"no limit", 0, true, true, "h\xC3\xA9llo w\xC3\xB6rld"},
        {"limit counts characters, not bytes", 4, true, true, "h\xC3\xA9l"},
        {"read-only", 0, false, true, ""},
        {"disabled", 0, true, false, ""},
    };
    for (const Case& c : cases) {
        TextInput input;
        input.setMaxChars(c.maxChars);
        input.setIsEditable(c.editable);
        input.setIsEnabled(c.enabled);
        input.insertText("h\xC3\xA9llo ");
        input.insertText("w\xC3\xB6rldX");
        input.deleteBackward();
        EXPECT_EQ(input.text(), c.expected) << c.name;
    }
}

TEST(TextInputTest, DeleteBackwardRemovesAWholeCharacter)
{
    TextInput input;
    // The é is two bytes in UTF-8; removing just one would leave a broken sequence after the a.
    input.setText("a\xC3\xA9");
    input.deleteBackward();
    EXPECT_EQ(input.text(), "a");
    input.deleteBackward();
    // The text is already empty here, and deleting again has to leave it so.
    input.deleteBackward();
    EXPECT_EQ(input.text(), "");
}

TEST(TextInputTest, PasswordBoxShowsBulletsAndNeverTheText)
{
    TextInput input;
    input.setPrompt("Password");
    // While nothing is typed, the displayed field carries the prompt.
    EXPECT_EQ(input.field().text(), "Password");
    input.setDisplayAsPassword(true);
    input.insertText("s3cr\xC3\xA9t");
    EXPECT_EQ(input.text(), "s3cr\xC3\xA9t");
    // Six bullets of three bytes each stand for six characters, although the text is seven bytes
    // long: the mask counts characters.
    EXPECT_EQ(input.field().text(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(input.field().text().find("s3cr"), std::string::npos);
    // Leaving password mode has to refill the displayed field from the kept text at once, with no
    // further typing.
    input.setDisplayAsPassword(false);
    EXPECT_EQ(input.field().text(), "s3cr\xC3\xA9t");
}

TEST(TextInputTest, EnterRunsItsHandlerOnlyWhileEnabled)
{
    TextInput input;
    int enters = 0;
    input.onEnter = [&] { ++enters; };
    // Only this call may reach the handler; the one after disabling leaves the count at 1.
    input.enter();
    input.setIsEnabled(false);
    input.enter();
    EXPECT_EQ(enters, 1);
}

// A 1280 x 720 stage over a surface of the same size: pixels are design units.
class ListTest : public ::testing::Test {
protected:
    ListTest()
    {
        stage.setViewport({0, 0, 1280, 720});
        list->setPosition(100, 100);
        // Three rows with their one-unit gaps, so rows 0 to 2 fit exactly at scroll position 0.
        list->setSize(300, 3 * (list->rowHeight() + 1));
        for (int i = 0; i < 6; ++i) {
            list->addItem(item("row " + std::to_string(i)));
        }
        stage.root().addChild(list);
    }
    // Each event is followed by a tick of zero length, so gestures are handled while no animation
    // moves on.
    void step(const app::InputEvent& event)
    {
        stage.handleInput(event);
        stage.advanceTime(0);
    }
    // The centre of a row in stage units: the list's top at 100, the rows and gaps above it, and
    // half a row. The scroll position is not taken into account, so the result holds only for an
    // unscrolled list.
    double rowY(int row) const { return 100 + row * (list->rowHeight() + 1) + list->rowHeight() / 2; }

    // Both members are initialised in place, before the constructor's body uses them.
    display2d::Stage2D stage{1280, 720};
    std::shared_ptr<List> list = std::make_shared<List>();
};

TEST_F(ListTest, TapSelectsTheRowUnderItAndADragScrollsWithoutSelecting)
{
    int changes = 0, scrolls = 0;
    list->onChange = [&] { ++changes; };
    list->onScroll = [&] { ++scrolls; };
    step(PointerButtonEvent{PointerButton::Primary, true, 200, static_cast<float>(rowY(1))});
    step(PointerButtonEvent{PointerButton::Primary, false, 200, static_cast<float>(rowY(1))});
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(list->selectedItem()->text, "row 1");
    EXPECT_EQ(changes, 1);

    step(PointerButtonEvent{PointerButton::Primary, true, 200, static_cast<float>(rowY(2))});
    // Moving 60 units up between press and release turns the gesture into a drag: the list
    // scrolls, and row 1 stays selected although the press was on row 2.
    step(PointerMotionEvent{200, static_cast<float>(rowY(2) - 60), 0, -60});
    step(PointerButtonEvent{PointerButton::Primary, false, 200, static_cast<float>(rowY(2) - 60)});
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_GT(list->verticalScrollPosition(), 0);
    EXPECT_LE(list->verticalScrollPosition(), list->maxVerticalScrollPosition());
    EXPECT_GT(scrolls, 0);
}

TEST_F(ListTest, RowsCutByTheBoxEdgeAreDrawnAndRowsOutsideItAreNot)
{
    auto labels = list->visibleLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels.front()->text(), "row 0");
    // Half a row of scrolling uncovers the upper half of row 3 while the lower half of row 0 still
    // shows, so four rows touch a box three rows high.
    list->setVerticalScrollPosition(list->rowHeight() / 2);
    labels = list->visibleLabels();
    ASSERT_EQ(labels.size(), 4u) << "half of row 0 and half of row 3 show";
    EXPECT_EQ(labels.front()->text(), "row 0");
    EXPECT_EQ(labels.back()->text(), "row 3");
    // At the far end the last three rows fit whole again, and the count falls back to three.
    list->setVerticalScrollPosition(list->maxVerticalScrollPosition());
    labels = list->visibleLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels.front()->text(), "row 3");
    EXPECT_EQ(labels.back()->text(), "row 5");
}

TEST_F(ListTest, AnimatedScrollFollowsTheStageClock)
{
    list->scrollToPosition(list->maxVerticalScrollPosition(), 0.2);
    // Starting the animation moves nothing by itself; the position changes when the stage's clock
    // advances.
    EXPECT_EQ(list->verticalScrollPosition(), 0);
    stage.advanceTime(0.1);
    EXPECT_GT(list->verticalScrollPosition(), 0);
    EXPECT_LT(list->verticalScrollPosition(), list->maxVerticalScrollPosition());
    // The clock is now at 0.25 of an animation 0.2 long. The position has to land exactly on the
    // target, not run past it.
    stage.advanceTime(0.15);
    EXPECT_DOUBLE_EQ(list->verticalScrollPosition(), list->maxVerticalScrollPosition());
    EXPECT_FALSE(list->scrolling());
}

TEST_F(ListTest, SelectionOutsideTheListIsNoneAndFollowsRemovals)
{
    // Six rows have the indices 0 to 5. An index outside them clears the selection instead of
    // being clamped to the last row.
    list->setSelectedIndex(9);
    EXPECT_EQ(list->selectedIndex(), -1);
    EXPECT_EQ(list->selectedItem(), nullptr);
    list->setSelectedIndex(3);
    // Removing a row above the selection moves index 3 to 2, so the same item stays selected.
    list->removeItemAt(0);
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_EQ(list->selectedItem()->text, "row 3");
    // Index 2 is now the selected row itself. Its removal clears the selection and does not hand
    // it to a neighbour.
    list->removeItemAt(2);
    EXPECT_EQ(list->selectedIndex(), -1);
}

TEST(ControlTreeTest, EveryControlInTheTreeFollows)
{
    auto root = std::make_shared<display2d::Sprite>();
    auto inner = std::make_shared<display2d::Sprite>();
    auto button = std::make_shared<Button>();
    auto list = std::make_shared<List>();
    auto input = std::make_shared<TextInput>();
    root->addChild(inner);
    inner->addChild(button);
    inner->addChild(list);
    root->addChild(input);
    // The button and the list sit one sprite deeper than the input, so the call has to descend
    // through sprites that are not controls themselves.
    ControlTree::setEnabled(*root, false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(input->isEnabled());
    ControlTree::setEnabled(*root, true);
    EXPECT_TRUE(button->isEnabled() && list->isEnabled() && input->isEnabled());
}

}  // namespace
}  // namespace torvane::ui

namespace torvane::ui {
namespace {

TEST(TextInputTest, TypedTextAndEditingKeysGoToTheInputATapFocusedWhileItIsOnAStage)
{
    display2d::Stage2D stage{1280, 720};
    stage.setViewport({0, 0, 1280, 720});
    auto input = std::make_shared<TextInput>();
    auto other = std::make_shared<TextInput>();
    // Keeps the two inputs apart, so that taps at y = 10 and y = 210 reach different ones.
    other->setPosition(0, 200);
    stage.root().addChild(input);
    stage.root().addChild(other);
    const auto tap = [&](float x, float y) {
        stage.handleInput(app::PointerButtonEvent{app::PointerButton::Primary, true, x, y});
        stage.handleInput(app::PointerButtonEvent{app::PointerButton::Primary, false, x, y});
        stage.advanceTime(0);
    };
    // Delivery goes through static functions, so focus is shared by all inputs. This check relies
    // on no earlier test leaving a focused input on a stage.
    EXPECT_FALSE(TextInput::deliverText("x")) << "nothing has focus yet";
    tap(10, 10);
    int enters = 0;
    input->onEnter = [&] { ++enters; };
    // A key with a character is taken from the game but types nothing: its text comes apart.
    for (const int code : {int{'A'}, int{' '}, int{'7'}}) {
        EXPECT_TRUE(TextInput::deliverKey(code)) << code;
    }
    EXPECT_EQ(input->text(), "");
    EXPECT_TRUE(TextInput::deliverText("A\xC3\xA9"));  // capitals and accents as typed
    EXPECT_TRUE(TextInput::deliverText("\xE2\x82\xAC"));
    // The tab and the line break are dropped, so b and c are added; the backspace that follows
    // takes the c away again.
    EXPECT_TRUE(TextInput::deliverText("b\tc\n"));  // control characters dropped
    EXPECT_TRUE(TextInput::deliverKey(8));
    // A hex escape swallows every hex digit after it, and b is one, so the literal is split in
    // front of it.
    EXPECT_EQ(input->text(),
              "A\xC3\xA9\xE2\x82\xAC"
              "b");
    // These two remove the b and then the euro sign, which is three bytes long.
    EXPECT_TRUE(TextInput::deliverKey(8));
    EXPECT_TRUE(TextInput::deliverKey(8));
    EXPECT_EQ(input->text(), "A\xC3\xA9") << "backspace takes a whole character";
    EXPECT_TRUE(TextInput::deliverKey(13));
    EXPECT_EQ(enters, 1);
    EXPECT_FALSE(TextInput::deliverKey(37)) << "an arrow key stays the game's";

    // A tap on the second input takes the focus from the first, whose text then stays as it was.
    tap(10, 210);
    TextInput::deliverText("B");
    EXPECT_EQ(other->text(), "B");
    EXPECT_EQ(input->text(), "A\xC3\xA9");
    // The shared pointer keeps the input alive, but off the stage it no longer takes input: both
    // functions return false and its text stays "B".
    other->removeFromParent();
    EXPECT_FALSE(TextInput::deliverText("B"));
    EXPECT_FALSE(TextInput::deliverKey('B'));
    EXPECT_EQ(other->text(), "B");
}

}  // namespace
}  // namespace torvane::ui
