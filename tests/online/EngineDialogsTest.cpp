/*
 * Tests for the engine's alerts and login dialogs on a simulated stage, from placement and button
 * taps up to a real join through a loopback server. The fixture installs the dialog service in the
 * engine; dialogs are opened through the engine's own calls or built directly. Callbacks record
 * the state the dialog was in when they ran, since the order of callback and closing is part of
 * what is checked. The loopback fixture adds a server, a manual clock and an event loop, and lets
 * one player join by typing a name while the other joins with no dialog.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.hpp"
#include "online/EngineDialogs.hpp"
#include "online/EngineMultiplayerHost.hpp"
#include "online/MultiplayerFakes.hpp"
#include "online/MyChat.hpp"
#include "online/MyLoginDialog.hpp"
#include "online/MyMultiPlayer.hpp"
#include "overlay/MyAlert.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/MyList.hpp"
#include "overlay/support/OverlayHarness.hpp"
#include "platform/app/EventLoop.hpp"
#include "platform/app/ManualClock.hpp"
#include "platform/js/Heap.hpp"

namespace torvane::testing {
namespace {

// The engine of the player with its dialog service, on 1280 x 720 design units.
class EngineDialogsTest : public ::testing::Test {
protected:
    // The engine owns the service, and the service gets a plain pointer back to the engine. It is
    // installed before any test body runs, so the first dialog asked for already finds it.
    EngineDialogsTest() { h.engine->services().dialogs = std::make_unique<EngineDialogs>(h.engine.get()); }

    // Gives null both for a null object and for one of another type, so one null check tells a
    // missing or wrong dialog.
    template <class T>
    static std::shared_ptr<T> as(const GameObjectPtr& object)
    {
        return std::dynamic_pointer_cast<T>(object);
    }
    // The centre is worked out in the button's own units and mapped to the stage, so the tap lands
    // on the button wherever the dialog stands. A frame runs after the press and another after the
    // release, which keeps the two apart as separate steps.
    void tap(const MyButton& button)
    {
        const auto& node = button.button();
        const glm::dvec2 centre = node.localToGlobal({node.buttonWidth() / 2, node.buttonHeight() / 2});
        h.down(static_cast<float>(centre.x), static_cast<float>(centre.y));
        h.frame();
        h.up(static_cast<float>(centre.x), static_cast<float>(centre.y));
        h.frame();
    }

    OverlayHarness h;
};

TEST_F(EngineDialogsTest, AlertsAreCentredBySizeAsPassedAndOpenOnTheTopLayer)
{
    struct Case {
        double width, height, x, y, textW, textH;
    };
    // Position is (1280 - width) / 2 and (720 - height) / 2 from the size passed: 640 x 360 gives
    // 320, 180. The text box is 10 narrower and 205 lower than the drawn alert: 360 - 205 = 155.
    // The last row's 290 x 95 fits a drawn size of 300 x 300, yet 200 x 100 still places it at
    // 540, 310.
    const Case cases[] = {
        {640, 360, 320, 180, 630, 155},
        {1000, 300, 140, 210, 990, 95},
        {200, 100, 540, 310, 290, 95},  // placed by the size asked for, drawn at the minimum
    };
    for (const Case& c : cases) {
        auto alert = as<MyAlert>(h.engine->ShowAlert("Error", "Something failed", c.width, c.height));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->x(), c.x) << c.width;
        EXPECT_EQ(alert->y(), c.y) << c.width;
        EXPECT_EQ(alert->textArea().boxWidth(), c.textW) << c.width;
        EXPECT_EQ(alert->textArea().boxHeight(), c.textH) << c.width;
        EXPECT_EQ(h.frontLayer3->GetComponent(alert->idValue()), alert);
    }
    // A position passed by the caller wins over centring, which would have given 320, 180 for this
    // size.
    auto placed = as<MyAlert>(h.engine->ShowAlert("Note", "here", 640, 360, 10, 20));
    EXPECT_EQ(placed->x(), 10);
    EXPECT_EQ(placed->y(), 20);
}

TEST_F(EngineDialogsTest, ScriptsOpenAlertsAndAskForTheJoinWithTheirOwnFunctions)
{
    js::Heap heap;
    TorvaneEngine::installGlobals(heap);
    // The script leaves out size and position, so the 320, 180 expected below is the place of a
    // centred 640 x 360 alert. The login is asked for without a dialog, so its callback runs
    // during the call and `joined` can be read at once.
    heap.evaluate(
        "var engine = TorvaneEngine.GetEngine(); var joined = null;"
        "var alert = engine.ShowAlert('Title', 'Body');"
        "engine.ShowLoginDialog(false, function(name) { joined = name; }, function() {});");
    EXPECT_EQ(heap.evaluate("alert.x + ',' + alert.y + ',' + alert.title").toString(), "320,180,Title");
    EXPECT_EQ(heap.evaluate("joined").toString(), "");
}

TEST_F(EngineDialogsTest, LoginWithoutADialogJoinsAtOnceOrAsksTheUserToSignIn)
{
    // Starts as a value that neither login below hands over, so an untouched "none" means that the
    // callback did not run.
    std::string joined = "none";
    int cancels = 0;
    const auto onOk = [&](const std::string& name, const std::optional<std::string>&) { joined = name; };
    const auto onCancel = [&] { ++cancels; };
    // With no user name function set, the join goes ahead at once under an empty name, and null
    // comes back as there is no dialog to hold.
    EXPECT_EQ(h.engine->ShowLoginDialog(false, onOk, onCancel), nullptr);
    EXPECT_EQ(joined, "");

    // A host that wants a signed-in user and has none.
    joined = "none";
    h.engine->getUserNameFunc = [] { return std::string(); };
    EXPECT_EQ(h.engine->ShowLoginDialog(false, onOk, onCancel), nullptr);
    EXPECT_EQ(joined, "none");
    EXPECT_EQ(cancels, 0);
    // The call gave back null although an alert was opened, so the alert is reached by the
    // engine's current object id, read right after the call.
    const int alertId = h.engine->GetCurObjectId();
    auto alert = as<MyAlert>(h.frontLayer3->GetComponent(alertId));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Multi player");
    EXPECT_EQ(alert->textArea().text(), "Please login in order to connect to the multi player server");
    // The place of a centred 1000 x 300 alert: (1280 - 1000) / 2 = 140 and (720 - 300) / 2 = 210.
    EXPECT_EQ(alert->x(), 140);
    EXPECT_EQ(alert->y(), 210);
}

TEST_F(EngineDialogsTest, JoinDialogHandsTheNameOnBeforeItClosesAndIgnoresABlankName)
{
    std::string joined;
    // Each flag starts as the opposite of what is expected, so a callback that does not run fails
    // the checks as well.
    bool closedInCallback = true, connectingInCallback = false, enabledInCallback = true;
    // Declared ahead of the callback, which reads it by reference. It is filled in when
    // ShowLoginDialog returns, so the callback must run no sooner than the tap on the join button.
    std::shared_ptr<MyLoginDialog> dialog;
    const auto onOk = [&](const std::string& name, const std::optional<std::string>& room) {
        joined = name;
        EXPECT_FALSE(room.has_value());
        closedInCallback = dialog->closed();
        connectingInCallback = dialog->connectingLabel().visible();
        enabledInCallback = dialog->nameInput().isEnabled();
    };
    dialog = as<MyLoginDialog>(h.engine->ShowLoginDialog(true, onOk, [] {}));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Join Server");
    EXPECT_EQ(dialog->okButton().label(), "Join");
    // A box of 600 x 350 centred on the stage stands here: (1280 - 600) / 2 = 340 and (720 - 350)
    // / 2 = 185.
    EXPECT_EQ(dialog->x(), 340);
    EXPECT_EQ(dialog->y(), 185);
    EXPECT_EQ(h.frontLayer3->GetComponent(dialog->idValue()), dialog);
    EXPECT_EQ(dialog->nameLabel().text(), "Nick Name");
    EXPECT_EQ(dialog->nameInput().prompt(), "Nick Name");
    EXPECT_TRUE(dialog->nameInput().isEditable());
    EXPECT_EQ(dialog->nameInput().maxChars(), 100u);
    EXPECT_FALSE(dialog->connectingLabel().visible());

    // Blanks alone count as no name: the tap neither closes the dialog nor calls back, and the
    // dialog stays usable for a second try.
    dialog->nameInput().insertText("   ");
    tap(dialog->okButton());
    EXPECT_FALSE(dialog->closed());
    EXPECT_TRUE(dialog->enabled());
    EXPECT_EQ(joined, "");

    // Typed after the three blanks that are still in the field. The check for a blank name does
    // not trim what is passed on.
    dialog->nameInput().insertText("ace ");
    tap(dialog->okButton());
    EXPECT_EQ(joined, "   ace ");  // as typed
    // While the callback runs, the dialog is still open, shows its connecting label and has its
    // name field locked. It closes and leaves the layer after that.
    EXPECT_FALSE(closedInCallback);
    EXPECT_TRUE(connectingInCallback);
    EXPECT_FALSE(enabledInCallback);
    EXPECT_TRUE(dialog->closed());
    EXPECT_EQ(h.frontLayer3->GetComponent(dialog->idValue()), nullptr);
}

TEST_F(EngineDialogsTest, CancelRunsBeforeTheDialogCloses)
{
    // The dialog can be cancelled by its text button and by its icon. Both must call back while it
    // is still open, then close it without a join.
    for (const bool icon : {false, true}) {
        bool closedInCallback = true;
        int joins = 0;
        // Declared apart from its assignment because the cancel callback captures it by reference
        // and asks it whether it is closed.
        std::shared_ptr<MyLoginDialog> dialog;
        dialog = as<MyLoginDialog>(h.engine->ShowLoginDialog(
            true, [&](const std::string&, const std::optional<std::string>&) { ++joins; },
            [&] { closedInCallback = dialog->closed(); }));
        tap(icon ? dialog->cancelButton() : dialog->cancelTextButton());
        EXPECT_FALSE(closedInCallback) << icon;
        EXPECT_TRUE(dialog->closed()) << icon;
        EXPECT_EQ(joins, 0);
    }
}

TEST_F(EngineDialogsTest, SignedInUserNameIsShownReadOnly)
{
    // A user name passed to the constructor fills the field and locks it, so typing leaves the
    // text as it was. Rooms were not asked for, so there is no picker.
    MyLoginDialog dialog("Ada", h.engine.get());
    EXPECT_EQ(dialog.nameLabel().text(), "User Name");
    EXPECT_EQ(dialog.nameInput().text(), "Ada");
    dialog.nameInput().insertText("x");
    EXPECT_EQ(dialog.nameInput().text(), "Ada");
    EXPECT_EQ(dialog.roomPicker(), nullptr);
}

TEST_F(EngineDialogsTest, WithRoomsTheDialogListsTheServersRoomsAndJoinsTheChosenOne)
{
    auto dialog = std::make_shared<MyLoginDialog>("", h.engine.get(), /*rooms=*/true);
    std::vector<std::string> rooms{"lobby", "arena"};
    // Captures the vector by reference, so rooms pushed later appear at the next refresh without a
    // new callback.
    dialog->roomList = [&] { return rooms; };
    std::optional<std::string> joinedRoom;
    dialog->onJoin = [&](const std::string&, const std::optional<std::string>& room) { joinedRoom = room; };
    dialog->Open();
    ASSERT_NE(dialog->roomPicker(), nullptr);
    EXPECT_TRUE(dialog->roomPicker()->items().empty());
    // Opening fills nothing: the first list comes when a refresh period has passed, and its first
    // room is then selected.
    h.stage.advance(MyLoginDialog::kRoomsRefreshMs);
    ASSERT_EQ(dialog->roomPicker()->items().size(), 2u);
    EXPECT_EQ(dialog->roomPicker()->selectedIndex(), 0);
    rooms.push_back("cellar");
    h.stage.advance(MyLoginDialog::kRoomsRefreshMs);
    EXPECT_EQ(dialog->roomPicker()->items().size(), 3u);
    // Index 1 is "arena" in lobby, arena, cellar; the room's name and not its index must reach
    // onJoin.
    dialog->roomPicker()->setSelectedIndex(1);
    dialog->nameInput().insertText("ace");
    tap(dialog->okButton());
    EXPECT_EQ(joinedRoom, std::optional<std::string>("arena"));
    rooms.push_back("attic");
    h.stage.advance(MyLoginDialog::kRoomsRefreshMs);  // the refresh stopped with the join
    EXPECT_EQ(dialog->roomPicker()->items().size(), 3u);
}

// A project with a guid: the room's name is made from it.
struct GuidOnlyProject : ProjectScript {
    // Completes inside the call; an empty function is allowed and skipped.
    void reload(bool, std::function<void()> onComplete) override
    {
        if (onComplete) onComplete();
    }
    std::optional<std::string> nodeXml(int) const override { return std::nullopt; }
    bool debug() const override { return false; }
    std::string projectGuid() const override { return "5E1F0C2A-0000-4000-8000-0000000D1A10"; }
};

// Players of the Node.js loopback server: the one with the engine joins through the dialog.
class JoinOverLoopbackTest : public EngineDialogsTest {
protected:
    void SetUp() override
    {
        TORVANE_REQUIRE_PEER(server, "loopback RTMP server not available");
        // Set before any test connects, because the guid has to be there when the room's name is
        // made.
        h.engine->services().xmlScript = std::make_unique<GuidOnlyProject>();
    }
    bool runUntil(const std::function<bool()>& done, double boundMs = 20000)
    {
        return net::test::advanceUntil(loop, done, boundMs);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(server.port()); }

    net::test::TestServer server;
    // The loop refers to the clock, so the clock is declared first and outlives it.
    app::ManualClock clock{1000};
    app::EventLoop loop{clock};
};

TEST_F(JoinOverLoopbackTest, NickNameFromTheDialogJoinsTheRoomAndChatLinesReachTheOtherPlayer)
{
    auto host = std::make_unique<EngineMultiplayerHost>(*h.engine);
    EngineDialogs::hook(*host);
    std::shared_ptr<MyLoginDialog> dialog;
    // The hook's own function is copied, then wrapped: the wrapper still opens the real dialog and
    // keeps hold of it for the test to type into. This has to happen before the host is moved into
    // the player.
    const auto show = host->loginDialog;
    host->loginDialog = [&](bool isPrivate, std::function<void(const std::string&)> onJoin,
                            std::function<void()> onCancel) {
        auto made = show(isPrivate, std::move(onJoin), std::move(onCancel));
        // The result goes to GameObject first, from where the dynamic cast can check its real
        // type. A null stays null through both casts.
        dialog = std::dynamic_pointer_cast<MyLoginDialog>(std::static_pointer_cast<GameObject>(made));
        return made;
    };
    MyMultiPlayer alice(loop, std::move(host));
    FakeMultiplayerHost bobHost;
    bobHost.nickName = "bob";
    // The same guid as in Alice's project, so both players end up in one room.
    bobHost.project = GuidOnlyProject().projectGuid();
    MyMultiPlayer bob(loop, bobHost);

    ASSERT_TRUE(alice.Connect(address()));
    // Connect merely starts the work; the dialog opens later, from the loop, so the test waits for
    // it.
    ASSERT_TRUE(runUntil([&] { return dialog != nullptr; }));
    EXPECT_EQ(h.frontLayer3->GetComponent(dialog->idValue()), dialog);
    dialog->nameInput().insertText("alice");
    tap(dialog->okButton());
    ASSERT_TRUE(runUntil([&] { return alice.isConnected(); }));
    EXPECT_EQ(alice.playerName(), "alice");
    EXPECT_TRUE(dialog->closed());
    ASSERT_TRUE(bob.Connect(address()));
    ASSERT_TRUE(runUntil([&] { return bob.isConnected(); }));

    auto aliceChat = std::make_shared<MyChat>(h.engine.get(), &alice);
    auto bobChat = std::make_shared<MyChat>(h.engine.get(), &bob);
    // One line goes out by the enter key and the others' answer by Send, so both ways out of the
    // text field are used.
    aliceChat->textInput().insertText("hi bob");
    aliceChat->textInput().enter();
    ASSERT_TRUE(runUntil([&] { return bobChat->chatList().list()->items().size() == 1; }));
    EXPECT_EQ(bobChat->chatList().list()->items()[0]->text, "[alice]: hi bob");
    // Alice's echo comes back too, and is known by her guid.
    bobChat->textInput().insertText("hello");
    bobChat->Send();
    ASSERT_TRUE(runUntil([&] { return aliceChat->chatList().list()->items().size() == 2; }));
    // Another 200 ms on the clock give a doubled line time to show up; one line of each player
    // must remain.
    for (int i = 0; i < 200; ++i) loop.advance(1);
    ASSERT_EQ(aliceChat->chatList().list()->items().size(), 2u);
    EXPECT_EQ(aliceChat->chatList().list()->items()[0]->text, "[alice]: hi bob");
    EXPECT_EQ(aliceChat->chatList().list()->items()[1]->text, "[bob]: hello");
    alice.Disconnect();  // closing the closed dialog again does nothing
    bob.Disconnect();
}

}  // namespace
}  // namespace torvane::testing
