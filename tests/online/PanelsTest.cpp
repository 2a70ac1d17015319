/*
 * Feeds chat and score messages to a multiplayer object and checks the rows that the panels then
 * list. message() builds the record, ReceiveMessage passes it to the panel hooked up for its
 * subject, and shown() reads the row texts back. A panel takes its hook when it is built, so the
 * tests make the panel before they send anything.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/MultiplayerFakes.hpp"
#include "online/MyChat.hpp"
#include "online/MyMultiPlayer.hpp"
#include "online/MyPlayersScores.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/MyList.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"

namespace torvane::testing {
namespace {

using codec::AmfArray;
using codec::AmfObject;
using codec::AmfValue;

// The body is text for scores too, so the score panel has to turn it into a number itself.
AmfValue message(const std::string& subject, const std::string& text, const std::string& from,
                 const std::string& fromGuid)
{
    AmfObject m;
    m.set("subject", AmfValue(subject));
    m.set("message", AmfValue(text));
    m.set("fromPlayer", AmfValue(from));
    m.set("fromPlayerGuid", AmfValue(fromGuid));
    return AmfValue(std::move(m));
}

// Keeps the order of the list, which lets the score tests check sorting by comparing whole
// vectors.
std::vector<std::string> shown(const ui::List& list)
{
    std::vector<std::string> texts;
    for (const auto& item : list.items()) texts.push_back(item->text);
    return texts;
}

// The panels over a multiplayer object that is not connected: room messages are handed to its
// entry point as the room would.
class PanelsTest : public ::testing::Test {
protected:
    // The order of these members matters: the loop is built on the clock, and mp on the loop and
    // host, so each is destroyed before what it refers to. Panels are locals of the tests and go
    // before mp, whose address they were given.
    OverlayHarness h;
    app::ManualClock clock{1000};
    app::EventLoop loop{clock};
    FakeMultiplayerHost host;
    MyMultiPlayer mp{loop, host};
};

TEST_F(PanelsTest, ChatShowsOtherPlayersLinesAndKnowsItsOwnEchoByGuidNotByNickName)
{
    auto chat = std::make_shared<MyChat>(h.engine.get(), &mp);
    mp.ReceiveMessage(message("_chat", "hello", "bob", "B-GUID"));
    // Same nick name as ours (none, while not connected), another player: shown.
    mp.ReceiveMessage(message("_chat", "me too", "", "C-GUID"));
    // Our own guid: the echo of a line we sent.
    mp.ReceiveMessage(message("_chat", "echo", "", mp.playerGuid()));
    mp.ReceiveMessage(message("other", "not chat", "bob", "B-GUID"));
    // Four messages make two rows. A filter by nick name would have dropped the second one too, as
    // its empty name equals ours.
    EXPECT_EQ(shown(*chat->chatList().list()), (std::vector<std::string>{"[bob]: hello", "[]: me too"}));
}

TEST_F(PanelsTest, SendShowsTheLineClearsTheInputAndIgnoresBlankLines)
{
    auto chat = std::make_shared<MyChat>(h.engine.get(), &mp);
    chat->textInput().insertText("   ");
    chat->Send();
    EXPECT_TRUE(chat->chatList().list()->items().empty());
    EXPECT_EQ(chat->textInput().text(), "   ");
    // The refused blanks are still in the field and would otherwise stand in front of the next
    // line.
    chat->textInput().setText("");
    chat->textInput().insertText(" hi there");
    chat->textInput().enter();
    // The row has two spaces after the colon: one from the row format and one typed. The text is
    // thus sent untrimmed, and pressing enter has the same effect as Send.
    EXPECT_EQ(shown(*chat->chatList().list()), std::vector<std::string>{"[]:  hi there"});
    EXPECT_EQ(chat->textInput().text(), "");
    EXPECT_EQ(chat->textInput().maxChars(), 550u);
}

TEST_F(PanelsTest, TheLastPanelMadeTakesTheHookAndAReleasedOneIsNotReached)
{
    auto first = std::make_shared<MyChat>(h.engine.get(), &mp);
    auto second = std::make_shared<MyChat>(h.engine.get(), &mp);
    mp.ReceiveMessage(message("_chat", "one", "bob", "B-GUID"));
    EXPECT_TRUE(first->chatList().list()->items().empty());
    EXPECT_EQ(second->chatList().list()->items().size(), 1u);
    // The hook is not given back to the first panel. Messages arriving after the removal, and
    // again after the release, must neither reach the second panel's freed memory nor turn up in
    // the first.
    second->Remove();
    mp.ReceiveMessage(message("_chat", "two", "bob", "B-GUID"));
    second.reset();
    mp.ReceiveMessage(message("_chat", "three", "bob", "B-GUID"));
    EXPECT_TRUE(first->chatList().list()->items().empty());
}

TEST_F(PanelsTest, ChatTitleAndSizeRebuildItsParts)
{
    auto chat = std::make_shared<MyChat>(h.engine.get(), &mp);
    EXPECT_EQ(chat->panel().title(), "Chat");
    chat->setTitle("Room talk");
    EXPECT_EQ(chat->panel().title(), "Room talk");
    chat->setWidth(800);
    chat->setHeight(500);
    // With a width of 800 the list is 20 narrower and the input 130 narrower; with a height of 500
    // the list is 190 shorter.
    EXPECT_EQ(chat->chatList().list()->listWidth(), 780);
    EXPECT_EQ(chat->chatList().list()->listHeight(), 310);
    EXPECT_EQ(chat->textInput().inputWidth(), 670);
    // Scale and alpha are read after the resizes, so rebuilding the parts must not lose them.
    EXPECT_EQ(chat->display()->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(chat->alpha(), 0.65);
}

TEST_F(PanelsTest, CloseIconHidesThePanelWhichKeepsItsRegistrationAndHook)
{
    auto chat = std::make_shared<MyChat>(h.engine.get(), &mp);
    h.engine->Play();
    chat->setX(0);
    chat->setY(0);
    h.engine->Add2DObject(chat->idValue(), chat, h.frontLayer1);
    const auto& close = chat->closeButton().button();
    // The button's centre is converted to stage coordinates, so the click also lands on it when
    // the panel is scaled.
    const glm::dvec2 centre = close.localToGlobal({close.buttonWidth() / 2, close.buttonHeight() / 2});
    h.down(static_cast<float>(centre.x), static_cast<float>(centre.y));
    h.frame();
    h.up(static_cast<float>(centre.x), static_cast<float>(centre.y));
    h.frame();
    EXPECT_FALSE(chat->isVisible());
    EXPECT_EQ(h.frontLayer1->GetComponent(chat->idValue()), chat);
    // A hidden panel goes on collecting lines, which are then in its list when it is shown again.
    mp.ReceiveMessage(message("_chat", "still here", "bob", "B-GUID"));
    EXPECT_EQ(chat->chatList().list()->items().size(), 1u);
}

TEST_F(PanelsTest, ScoresAreWholeNumbersHighestFirst)
{
    auto scores = std::make_shared<MyPlayersScores>(h.engine.get(), &mp);
    mp.ReceiveMessage(message("_score", "7.9", "bob", "B"));
    mp.ReceiveMessage(message("_score", "x", "carol", "C"));
    mp.ReceiveMessage(message("_score", "10", "alice", "A"));
    // 7.9 is cut to 7, and text that is no number counts as 0 but still gets a row.
    EXPECT_EQ(shown(scores->scoresList()), (std::vector<std::string>{"[alice]: 10", "[bob]: 7", "[carol]: 0"}));

    // One row per guid, with the later score and nick name.
    mp.ReceiveMessage(message("_score", "-3.5", "robert", "B"));
    // The score is cut towards zero: -3.5 gives -3, where rounding down would give -4. B's row is
    // replaced and sorted anew, which moves it below carol.
    EXPECT_EQ(shown(scores->scoresList()), (std::vector<std::string>{"[alice]: 10", "[carol]: 0", "[robert]: -3"}));
    // A delete for a guid without a row, and a score without a guid, change nothing.
    mp.ReceiveMessage(message("_score", "_delete", "", "NOBODY"));
    mp.ReceiveMessage(message("_score", "99", "ghost", ""));
    EXPECT_EQ(scores->rows().size(), 3u);
    mp.ReceiveMessage(message("_score", "_delete", "", "A"));
    EXPECT_EQ(shown(scores->scoresList()), (std::vector<std::string>{"[carol]: 0", "[robert]: -3"}));
}

TEST_F(PanelsTest, ScoreRowsTravelInTheCurrentStateAndShowAtOnceOnArrival)
{
    auto answering = std::make_shared<MyPlayersScores>(h.engine.get(), &mp);
    mp.ReceiveMessage(message("_score", "5", "alice", "A"));
    mp.ReceiveMessage(message("_score", "8", "bob", "B"));
    ASSERT_TRUE(mp.getScores);
    const AmfValue rows = mp.getScores();
    ASSERT_TRUE(rows.isArray());

    // The joining player gets a clock, loop, host and multiplayer object of its own, so the rows
    // can reach it only through the two hooks.
    app::ManualClock otherClock{1000};
    app::EventLoop otherLoop{otherClock};
    FakeMultiplayerHost otherHost;
    MyMultiPlayer joining{otherLoop, otherHost};
    auto joined = std::make_shared<MyPlayersScores>(h.engine.get(), &joining);
    ASSERT_TRUE(joining.setScores);
    joining.setScores(rows.asArray());
    // Neither loop nor frame has run since setScores, so the list must be filled within that call.
    EXPECT_EQ(shown(joined->scoresList()), (std::vector<std::string>{"[bob]: 8", "[alice]: 5"}));
    EXPECT_EQ(joined->rows().front().playerGuid, "B");
}

TEST_F(PanelsTest, ScorePanelSizesItsListAndARoomCannotGrowItWithoutBound)
{
    auto scores = std::make_shared<MyPlayersScores>(h.engine.get(), &mp);
    EXPECT_EQ(scores->panel().title(), "Scores");
    EXPECT_EQ(scores->scoresList().listWidth(), 480);
    EXPECT_EQ(scores->scoresList().listHeight(), 340);
    for (std::size_t i = 0; i < MyMultiPlayer::maxScoreRows + 10; ++i) {
        // Each message needs a new guid, since a repeated one would just update its row and never
        // test the limit.
        mp.ReceiveMessage(message("_score", "1", "p", "G" + std::to_string(i)));
    }
    EXPECT_EQ(scores->rows().size(), MyMultiPlayer::maxScoreRows);
}

}  // namespace
}  // namespace torvane::testing
